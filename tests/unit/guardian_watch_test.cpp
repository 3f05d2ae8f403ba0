// The guardian's decisions: what each byte from the run and each death ask
// of it, when it stops starting runs, and its grab schedule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guardian/protocol.h"
#include "guardian/watch.h"

namespace {

using namespace marvisto::guardian;

// Each row feeds its death times to a fresh counter and checks only the answer to the last one.
// The window is half open: deaths at 0 and 29999 count together, while 0 and 30000 do not. The
// last row shows that old deaths drop out one by one, since the five from 100000 to 100004 give up
// even though the one at 0 is long past.
TEST(Deaths, FiveWithinThirtySecondsGiveUp) {
  struct Row {
    std::vector<uint64_t> at;  // ms of each death
    bool givesUp;              // at the last one
  } rows[] = {
      {{0, 1, 2, 3}, false},
      {{0, 1, 2, 3, 4}, true},
      {{0, 7000, 14000, 21000, 29999}, true},
      {{0, 7500, 15000, 22500, 30000}, false},  // the first has left the window
      {{0, 100000, 100001, 100002, 100003}, false},
      {{0, 100000, 100001, 100002, 100003, 100004}, true},
  };
  for (const Row& r : rows) {
    Deaths d;
    bool last = false;
    std::string at;
    for (const uint64_t t : r.at) {
      last = d.Record(t);
      at += std::to_string(t) + " ";
    }
    EXPECT_EQ(last, r.givesUp) << at;
  }
}

// The table above puts the limit at five, so the loop's deaths at 0, 1000, 2000 and 3000 each
// still start a run, and the one at 4000 closes the watch.
TEST(Deaths, OnceGivenUpTheWatchStaysClosed) {
  Watch w;
  for (int i = 0; i < kMaxDeaths - 1; ++i) {
    const Actions a = w.OnRunGone(static_cast<uint64_t>(i) * 1000);
    EXPECT_TRUE(a.startRun) << i;
    // A run that shows does not wipe the count: the deaths before it still add up to the limit.
    w.OnByte(kGiveGrabs);  // the new run showed
  }
  const Actions last = w.OnRunGone(4000);
  EXPECT_TRUE(last.takeGrabs);
  EXPECT_TRUE(last.raiseCover);
  EXPECT_FALSE(last.startRun);
  EXPECT_EQ(w.phase(), Phase::FailedClosed);
  EXPECT_TRUE(w.WantsGrabs());
  EXPECT_TRUE(w.KeepsOnTop());
  // Nothing lets it go any more: no byte (no run is left to send one), no death.
  for (const char b : {kGiveGrabs, kEnded, 'x'}) {
    const Actions a = w.OnByte(b);
    EXPECT_FALSE(a.releaseGrabs || a.answerFree || a.end) << b;
  }
  // This death comes 96 seconds after the last, far outside the window. A watch that only counted
  // recent deaths would start a run here, so giving up has to be a state of its own.
  const Actions again = w.OnRunGone(100000);
  EXPECT_FALSE(again.startRun || again.end);
  EXPECT_EQ(w.phase(), Phase::FailedClosed);
}

TEST(Watch, EachEventAsksForItsActions) {
  // Steps from a fresh watch; each names the event and what must follow.
  struct Step {
    // Zero works as a marker because none of the bytes sent in the rows is zero.
    char byte;  // 0: the run died
    bool takeGrabs, raiseCover, startRun, goBeneath, releaseGrabs, answerFree, end;
    Phase after;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
  } rows[] = {
      {"the first run shows and ends normally",
       {{kGiveGrabs, 0, 0, 0, 1, 0, 1, 0, Phase::Watching}, {kEnded, 0, 0, 0, 0, 0, 0, 1, Phase::Done}}},
      {"the run dies: grabs, cover on top, a new run; it takes the grabs over",
       {{kGiveGrabs, 0, 0, 0, 1, 0, 1, 0, Phase::Watching},
        {0, 1, 1, 1, 0, 0, 0, 0, Phase::Holding},
        {kGiveGrabs, 0, 0, 0, 1, 1, 1, 0, Phase::Watching},
        {kEnded, 0, 0, 0, 0, 0, 0, 1, Phase::Done}}},
      {"the new run dies before it shows: the grabs stay, another run starts",
       {{0, 1, 1, 1, 0, 0, 0, 0, Phase::Holding}, {0, 1, 1, 1, 0, 0, 0, 0, Phase::Holding}}},
      {"a run that ends normally before it showed lets the grabs go",
       {{0, 1, 1, 1, 0, 0, 0, 0, Phase::Holding}, {kEnded, 0, 0, 0, 0, 1, 0, 1, Phase::Done}}},
      {"an unknown byte asks for nothing", {{'x', 0, 0, 0, 0, 0, 0, 0, Phase::Watching}}},
      {"an end after the normal end only ends", {{kEnded, 0, 0, 0, 0, 0, 0, 1, Phase::Done}, {0, 0, 0, 0, 0, 0, 0, 1, Phase::Done}}},
  };
  // The watch lives through all steps of one row, so each step depends on the phase the step
  // before it left behind.
  for (const Row& r : rows) {
    Watch w;
    uint64_t now = 0;
    for (size_t i = 0; i < r.steps.size(); ++i) {
      const Step& s = r.steps[i];
      // Deaths are a second apart and no row has more than two, so the limit on deaths never cuts
      // in here.
      const Actions a = s.byte ? w.OnByte(s.byte) : w.OnRunGone(now += 1000);
      const std::string at = std::string(r.what) + ", step " + std::to_string(i);
      EXPECT_EQ(a.takeGrabs, s.takeGrabs) << at;
      EXPECT_EQ(a.raiseCover, s.raiseCover) << at;
      EXPECT_EQ(a.startRun, s.startRun) << at;
      EXPECT_EQ(a.goBeneath, s.goBeneath) << at;
      EXPECT_EQ(a.releaseGrabs, s.releaseGrabs) << at;
      EXPECT_EQ(a.answerFree, s.answerFree) << at;
      EXPECT_EQ(a.end, s.end) << at;
      EXPECT_EQ(w.phase(), s.after) << at;
      // Among the phases this table reaches, only Holding wants the grabs. FailedClosed wants them
      // too, which the test above checks.
      EXPECT_EQ(w.WantsGrabs(), s.after == Phase::Holding) << at;
      EXPECT_FALSE(w.KeepsOnTop()) << at << ": a run's windows belong above the cover";
    }
  }
}

// The wait steps from 5 to 100 exactly at 1000 and then stays there, however long the grabs are
// refused.
TEST(Watch, GrabsAreAskedForOftenAtFirst) {
  EXPECT_EQ(GrabRetryMs(0), 5);
  EXPECT_EQ(GrabRetryMs(999), 5);
  EXPECT_EQ(GrabRetryMs(1000), 100);
  EXPECT_EQ(GrabRetryMs(3600000), 100);
}

}  // namespace
