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

uint64_t RestartDelayMs(int failedStarts) {
  if (failedStarts <= 1) return 0;
  uint64_t ms = 500;
  for (int i = 2; i < failedStarts && ms < 10000; ++i) ms *= 2;
  return ms < 10000 ? ms : 10000;
}

Actions Watch::OnMessage(char kind) {
  Actions a;
  if (phase_ != Phase::Starting && phase_ != Phase::Watching) return a;  // no run is there to say it
  if (kind == kShown) {
    a.goBeneath = true;
    phase_ = Phase::Watching;
    failedStarts_ = 0;
  } else if (kind == kEnded) {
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
  if (phase_ == Phase::FailedClosed || phase_ == Phase::Waiting) return a;
  a.raiseCover = true;
  if (phase_ == Phase::Watching && deaths_.Record(nowMs)) {
    phase_ = Phase::FailedClosed;
    a.failedClosed = true;
    return a;
  }
  // A run that died before it showed did not start: tried again, more
  // slowly each time; one that showed is started again at once.
  if (phase_ == Phase::Starting) ++failedStarts_;
  else failedStarts_ = 0;
  a.startAtMs = nowMs + RestartDelayMs(failedStarts_);
  phase_ = Phase::Waiting;
  return a;
}

}  // namespace marvisto::guardian
