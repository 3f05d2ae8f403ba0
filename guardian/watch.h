// The guardian's decisions, apart from X and processes, so they can be
// tested as plain functions: what a message from the run or the run's death
// asks it to do, when too many deaths make it stop starting runs, how long
// it waits before the next start, and when a run that does not answer is
// given up.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace marvisto::guardian {

// Five runs that showed and died within thirty seconds and the guardian
// starts no more: it keeps every monitor covered and both grabs for good
// (fail closed) and says so on its cover.
inline constexpr int kMaxDeaths = 5;
inline constexpr uint64_t kDeathWindowMs = 30000;
// A run is asked to answer every second; one that has said nothing for this
// long (a name lookup of the page's host may take tens of seconds) is
// killed and started again.
inline constexpr uint64_t kPingMs = 1000;
inline constexpr uint64_t kSilentMs = 60000;

class Deaths {
 public:
  // Counts a death at `nowMs`; true when it makes kMaxDeaths within
  // kDeathWindowMs.
  bool Record(uint64_t nowMs);

 private:
  std::deque<uint64_t> times_;
};

// The wait before starting run number `failedStarts` + 1 after that many
// runs in a row died before they showed (a full X server, say): at once
// after the first, then half a second, doubling up to ten seconds, so a
// failure that passes is recovered from without a busy loop.
uint64_t RestartDelayMs(int failedStarts);

enum class Phase {
  Starting,      // a run was started and has not shown yet (its input is kept for it)
  Watching,      // a run shows; the cover lies beneath its windows
  Waiting,       // the run died: the cover on top, a new run starts when due
  FailedClosed,  // too many deaths: covered and grabbed, and no more runs
  Done,          // the run ended normally
};

// What to do next, in this order.
struct Actions {
  bool raiseCover = false;  // put the cover above every window
  bool goBeneath = false;   // restack the cover directly beneath the saver's window (never above it)
  std::optional<uint64_t> startAtMs;  // start a new run at that time
  bool failedClosed = false;  // say on the cover that no more runs start, and how to recover
  bool end = false;           // give the focus back, uncover and exit with the run's status
};

class Watch {
 public:
  // A message's kind from the run (see protocol.h); others ask for nothing.
  Actions OnMessage(char kind);
  // The run's end of the link was closed; `nowMs` on a monotonic clock.
  Actions OnRunGone(uint64_t nowMs);
  // A new run was started.
  void Started() {
    if (phase_ == Phase::Waiting) phase_ = Phase::Starting;
  }

  Phase phase() const { return phase_; }
  // Input is passed on to a run: one lives.
  bool Forwards() const { return phase_ == Phase::Starting || phase_ == Phase::Watching; }
  // Nothing may show over the cover: no run's windows are there to.
  bool KeepsOnTop() const { return phase_ == Phase::Waiting || phase_ == Phase::FailedClosed; }
  int failedStarts() const { return failedStarts_; }

 private:
  Phase phase_ = Phase::Starting;
  Deaths deaths_;
  int failedStarts_ = 0;
};

}  // namespace marvisto::guardian
