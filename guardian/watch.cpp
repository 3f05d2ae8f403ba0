/*
 * Turns the run's bytes and its death into actions for the guardian's loop, moving phase_ on the
 * way. A death during Watching or Holding leads to Holding, or to FailedClosed when Deaths has
 * counted too many. Nothing leads out of FailedClosed or Done.
 */
#include "guardian/watch.h"

#include <cstddef>

#include "guardian/protocol.h"

namespace marvisto::guardian {

bool Deaths::Record(uint64_t nowMs) {
  // A death exactly 30000 ms old no longer counts: deaths at 0, 7000, 14000, 21000 and 30000 leave
  // four.
  times_.push_back(nowMs);
  while (!times_.empty() && nowMs - times_.front() >= kDeathWindowMs) times_.pop_front();
  return times_.size() >= static_cast<size_t>(kMaxDeaths);
}

int GrabRetryMs(uint64_t sinceMs) { return sinceMs < 1000 ? 5 : 100; }

Actions Watch::OnByte(char byte) {
  Actions a;
  if (phase_ == Phase::FailedClosed || phase_ == Phase::Done) return a;  // no run is there to ask
  if (byte == kGiveGrabs) {
    // The new run's window shows next and takes the grabs itself.
    a.goBeneath = true;
    a.releaseGrabs = phase_ == Phase::Holding;
    a.answerFree = true;
    phase_ = Phase::Watching;
  } else if (byte == kEnded) {
    a.releaseGrabs = phase_ == Phase::Holding;
    a.end = true;
    phase_ = Phase::Done;
  }
  return a;
}

Actions Watch::OnRunGone(uint64_t nowMs) {
  Actions a;
  if (phase_ == Phase::Done) {
    a.end = true;
    return a;
  }
  if (phase_ == Phase::FailedClosed) return a;
  a.takeGrabs = true;
  a.raiseCover = true;
  if (deaths_.Record(nowMs)) {
    phase_ = Phase::FailedClosed;
  } else {
    a.startRun = true;
    phase_ = Phase::Holding;
  }
  return a;
}

}  // namespace marvisto::guardian
