// The guardian's decisions, apart from X and processes, so they can be
// tested as plain functions: what a byte from the run or the run's death
// asks it to do, when too many deaths make it stop starting runs, and how
// often a grab that another client still holds is asked for again.
#pragma once

#include <cstdint>
#include <deque>

namespace marvisto::guardian {

// Five deaths within thirty seconds and the guardian starts no more runs:
// it keeps every monitor covered and both grabs for good (fail closed).
inline constexpr int kMaxDeaths = 5;
inline constexpr uint64_t kDeathWindowMs = 30000;

class Deaths {
 public:
  // Counts a death at `nowMs`; true when it makes kMaxDeaths within
  // kDeathWindowMs.
  bool Record(uint64_t nowMs);

 private:
  std::deque<uint64_t> times_;
};

// The wait before asking again for a grab that failed, `sinceMs` after the
// first ask: the dying run's grabs go as soon as the server sees it gone,
// so often at first, then at a pace that costs nothing.
int GrabRetryMs(uint64_t sinceMs);

enum class Phase {
  Watching,      // a run lives; the cover lies beneath its windows, no grabs held
  Holding,       // the run died: the grabs are held (or asked for), a new run starts
  FailedClosed,  // too many deaths: covered and grabbed, and no more runs
  Done,          // the run ended normally
};

// What to do next, in this order.
struct Actions {
  bool takeGrabs = false;     // ask for the keyboard and pointer grabs, again until both are held
  bool raiseCover = false;    // put the cover above every window
  bool startRun = false;      // start a new run that adopts this guardian
  bool goBeneath = false;     // restack the cover directly beneath the saver's window (never above it)
  bool releaseGrabs = false;  // park the focus on the cover, then let both grabs go
  bool answerFree = false;    // tell the run that the grabs are free
  bool end = false;           // uncover and exit
};

class Watch {
 public:
  // A byte from the run (see protocol.h); unknown bytes ask for nothing.
  Actions OnByte(char byte);
  // The run's end of the link was closed without kEnded: it died.
  Actions OnRunGone(uint64_t nowMs);

  Phase phase() const { return phase_; }
  // The grabs are the guardian's to hold.
  bool WantsGrabs() const { return phase_ == Phase::Holding || phase_ == Phase::FailedClosed; }
  // Nothing may show over the cover: only once no run will come. While a
  // run lives or starts, its windows belong above the cover.
  bool KeepsOnTop() const { return phase_ == Phase::FailedClosed; }

 private:
  Phase phase_ = Phase::Watching;
  Deaths deaths_;
};

}  // namespace marvisto::guardian
