// Internal: when the saver, holding the display as a screen lock, asks the X
// server again for a grab that another client holds, and how often it may
// put itself back on top. Plain arithmetic on milliseconds of a monotonic
// clock, so that it is tested without a display.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace win16::backend::x11 {

class LockSchedule {
 public:
  // Another client's grab is most often a moment's (a menu, a drag), so the
  // first seconds ask often; after that, once a second for as long as it
  // takes.
  static constexpr uint64_t kFastMs = 100;
  static constexpr uint64_t kFastForMs = 2000;
  static constexpr uint64_t kSlowMs = 1000;
  // Two programs that each put themselves back on top would otherwise raise
  // each other as fast as the server goes.
  static constexpr uint64_t kRaiseGapMs = 100;

  // How long after a failed attempt the next one is due, `sinceStartMs`
  // after the saver window was shown (or lost its grabs).
  static constexpr uint64_t RetryDelayMs(uint64_t sinceStartMs) {
    return sinceStartMs < kFastForMs ? kFastMs : kSlowMs;
  }

  // The saver window was shown, or its grabs went with it being unmapped:
  // an attempt is due at once.
  void Start(uint64_t nowMs) {
    startMs_ = nowMs;
    nextGrabMs_ = nowMs;
  }
  // The window is no longer the lock's: nothing is due.
  void Stop() {
    nextGrabMs_.reset();
    raiseWanted_ = false;
  }
  bool GrabDue(uint64_t nowMs) const { return nextGrabMs_ && nowMs >= *nextGrabMs_; }
  // An attempt was made at `nowMs`; `allHeld` when every grab is ours now.
  void Tried(bool allHeld, uint64_t nowMs) {
    if (allHeld) nextGrabMs_.reset();
    else nextGrabMs_ = nowMs + RetryDelayMs(nowMs - startMs_);
  }

  // Something may have come over the saver.
  void Covered() { raiseWanted_ = true; }
  bool RaiseDue(uint64_t nowMs) const { return raiseWanted_ && (!lastRaiseMs_ || nowMs >= *lastRaiseMs_ + kRaiseGapMs); }
  void Raised(uint64_t nowMs) {
    raiseWanted_ = false;
    lastRaiseMs_ = nowMs;
  }

  // When the loop must wake for the lock next; nothing while every grab is
  // held and nothing is over the saver, so a held lock costs no wake-ups.
  std::optional<uint64_t> WakeAtMs() const {
    std::optional<uint64_t> at = nextGrabMs_;
    if (raiseWanted_) {
      const uint64_t raise = lastRaiseMs_ ? *lastRaiseMs_ + kRaiseGapMs : 0;
      at = at ? std::min(*at, raise) : raise;
    }
    return at;
  }

 private:
  uint64_t startMs_ = 0;
  std::optional<uint64_t> nextGrabMs_;
  bool raiseWanted_ = false;
  std::optional<uint64_t> lastRaiseMs_;
};

}  // namespace win16::backend::x11
