// When the saver, as a screen lock, asks again for a grab that another
// client holds and how often it puts itself back on top; the display side is
// run by tests/e2e/lock.sh.
#include "platform/backend/x11/lock_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using win16::backend::x11::LockSchedule;

TEST(LockSchedule, RetriesOftenForTwoSecondsThenOnceASecond) {
  struct Row {
    uint64_t since;
    uint64_t delay;
  } rows[] = {{0, 100}, {100, 100}, {1999, 100}, {2000, 1000}, {2001, 1000}, {60000, 1000}, {86400000, 1000}};
  for (const Row& r : rows) EXPECT_EQ(LockSchedule::RetryDelayMs(r.since), r.delay) << r.since;
}

// The loop as the backend runs it: asleep until the lock's wake time, then
// an attempt that another client's grab fails until `releasedAt`.
std::vector<uint64_t> Attempts(uint64_t start, uint64_t releasedAt, uint64_t until) {
  LockSchedule s;
  s.Start(start);
  std::vector<uint64_t> at;
  for (uint64_t now = start; now <= until;) {
    if (s.GrabDue(now)) {
      at.push_back(now);
      s.Tried(now >= releasedAt, now);
    }
    const auto wake = s.WakeAtMs();
    if (!wake) break;  // the loop would sleep without end
    EXPECT_GT(*wake, now) << "a wake-up that is already due would spin";
    now = *wake;
  }
  return at;
}

TEST(LockSchedule, AGrabHeldElsewhereIsAskedForOnTheScheduleAndNoMore) {
  const std::vector<uint64_t> at = Attempts(5000, UINT64_MAX, 5000 + 5500);
  std::vector<uint64_t> want;
  for (uint64_t t = 0; t <= 2000; t += 100) want.push_back(5000 + t);
  for (uint64_t t = 3000; t <= 5000; t += 1000) want.push_back(5000 + t);
  EXPECT_EQ(at, want);
}

TEST(LockSchedule, OnceEveryGrabIsHeldNothingWakesTheLoop) {
  struct Row {
    uint64_t releasedAfter;  // when the other client lets go
    size_t attempts;         // attempts up to and including the one that succeeds
  } rows[] = {{0, 1}, {250, 4}, {2500, 22}, {10000, 29}};
  for (const Row& r : rows) {
    const std::vector<uint64_t> at = Attempts(1000, 1000 + r.releasedAfter, 1000 + 100000);
    EXPECT_EQ(at.size(), r.attempts) << r.releasedAfter;
    ASSERT_FALSE(at.empty());
    EXPECT_GE(at.back(), 1000 + r.releasedAfter);
    // The attempt that got them is the first due after the release.
    EXPECT_LE(at.back(), 1000 + r.releasedAfter + LockSchedule::kSlowMs) << r.releasedAfter;
  }
  LockSchedule s;
  s.Start(0);
  s.Tried(true, 0);
  EXPECT_FALSE(s.WakeAtMs());
  EXPECT_FALSE(s.GrabDue(UINT64_MAX));
}

TEST(LockSchedule, GrabsLostStartTheQuickRetriesAgain) {
  LockSchedule s;
  s.Start(0);
  s.Tried(true, 0);
  s.Start(600000);  // unmapped by another client ten minutes on
  EXPECT_TRUE(s.GrabDue(600000));
  s.Tried(false, 600000);
  EXPECT_EQ(s.WakeAtMs(), 600100u);
}

TEST(LockSchedule, RaisesOnEveryEventUpToAThousandTimesASecond) {
  LockSchedule s;
  s.Start(0);
  s.Tried(true, 0);
  EXPECT_FALSE(s.RaiseDue(0));  // nothing over the saver
  s.Covered();
  EXPECT_TRUE(s.RaiseDue(10));
  EXPECT_EQ(s.WakeAtMs(), 0u);  // due already: the loop comes straight back
  s.Raised(10);
  EXPECT_FALSE(s.RaiseDue(10));
  EXPECT_FALSE(s.WakeAtMs());

  // Another program that raises itself straight back, again and again: each
  // time at once, on the event, not after a pause.
  for (int i = 1; i < LockSchedule::kRaisesPerWindow; ++i) {
    s.Covered();
    ASSERT_TRUE(s.RaiseDue(11)) << i;
    EXPECT_EQ(s.WakeAtMs(), 0u) << i;
    s.Raised(11);
  }
  // Faster than a thousand a second: the next waits for the next window.
  s.Covered();
  EXPECT_FALSE(s.RaiseDue(60));
  EXPECT_EQ(s.WakeAtMs(), 10 + LockSchedule::kRaiseWindowMs);
  EXPECT_TRUE(s.RaiseDue(10 + LockSchedule::kRaiseWindowMs));
  s.Raised(10 + LockSchedule::kRaiseWindowMs);
  s.Covered();
  EXPECT_TRUE(s.RaiseDue(10 + LockSchedule::kRaiseWindowMs)) << "a new window";

  // With a grab still missing, the earlier of the two is when to wake.
  LockSchedule t;
  t.Start(0);
  t.Tried(false, 0);  // next attempt at 100
  for (int i = 0; i < LockSchedule::kRaisesPerWindow; ++i) t.Raised(50);
  t.Covered();        // next raise at 150
  EXPECT_EQ(t.WakeAtMs(), 100u);
}

TEST(LockSchedule, StoppedNothingIsDue) {
  LockSchedule s;
  EXPECT_FALSE(s.WakeAtMs());  // never started
  s.Start(0);
  s.Covered();
  s.Stop();
  EXPECT_FALSE(s.GrabDue(1000));
  EXPECT_FALSE(s.RaiseDue(1000));
  EXPECT_FALSE(s.WakeAtMs());
}

}  // namespace
