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
  // Back on top on the event that says something came over, however often
  // another client does it (a loop that raises its window a thousand times a
  // second then shows for a moment only, each time); but two programs that
  // each put themselves back on top would raise each other as fast as the
  // server goes, so at most this many times in a window of this long.
  static constexpr uint64_t kRaiseWindowMs = 100;
  static constexpr int kRaisesPerWindow = 1000;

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
  bool RaiseDue(uint64_t nowMs) const { return raiseWanted_ && (raises_ < kRaisesPerWindow || nowMs >= NextWindow()); }
  void Raised(uint64_t nowMs) {
    raiseWanted_ = false;
    if (raises_ == 0 || nowMs >= NextWindow()) {
      windowMs_ = nowMs;
      raises_ = 0;
    }
    ++raises_;
  }

  // When the loop must wake for the lock next; nothing while every grab is
  // held and nothing is over the saver, so a held lock costs no wake-ups.
  std::optional<uint64_t> WakeAtMs() const {
    std::optional<uint64_t> at = nextGrabMs_;
    if (raiseWanted_) {
      const uint64_t raise = raises_ < kRaisesPerWindow ? 0 : NextWindow();
      at = at ? std::min(*at, raise) : raise;
    }
    return at;
  }

 private:
  uint64_t NextWindow() const { return windowMs_ + kRaiseWindowMs; }

  uint64_t startMs_ = 0;
  std::optional<uint64_t> nextGrabMs_;
  bool raiseWanted_ = false;
  uint64_t windowMs_ = 0;  // when the window of the raises counted began
  int raises_ = 0;
};

}  // namespace win16::backend::x11
