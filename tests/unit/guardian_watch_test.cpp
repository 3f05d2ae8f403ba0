// The guardian's decisions: what each message from the run and each death
// ask of it, when it stops starting runs, and how its starts are spaced.
#include <gtest/gtest.h>

#include <iterator>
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

TEST(Deaths, OnceGivenUpTheWatchStaysClosed) {
  Watch w;
  w.OnMessage(kShown);
  for (int i = 0; i < kMaxDeaths - 1; ++i) {
    const Actions a = w.OnRunGone(static_cast<uint64_t>(i) * 1000);
    EXPECT_TRUE(a.startAtMs) << i;
    EXPECT_FALSE(a.failedClosed) << i;
    w.Started();
    w.OnMessage(kShown);  // the new run showed
  }
  const Actions last = w.OnRunGone(4000);
  EXPECT_TRUE(last.raiseCover);
  EXPECT_TRUE(last.failedClosed);
  EXPECT_FALSE(last.startAtMs);
  EXPECT_EQ(w.phase(), Phase::FailedClosed);
  EXPECT_TRUE(w.KeepsOnTop());
  EXPECT_FALSE(w.Forwards());
  // Nothing lets it go any more: no message (no run is left to send one), no death.
  for (const char b : {kShown, kEnded, 'x'}) {
    const Actions a = w.OnMessage(b);
    EXPECT_FALSE(a.end || a.goBeneath) << b;
  }
  const Actions again = w.OnRunGone(100000);
  EXPECT_FALSE(again.startAtMs || again.end);
  EXPECT_EQ(w.phase(), Phase::FailedClosed);
}

TEST(Watch, EachEventAsksForItsActions) {
  // Steps from a fresh watch (the first run just started); each names the
  // event and what must follow.
  struct Step {
    char kind;  // 0: the run died; 's': a new run was started
    bool raiseCover, goBeneath, startNow, end;
    Phase after;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
  } rows[] = {
      {"the first run shows and ends normally",
       {{kShown, 0, 1, 0, 0, Phase::Watching}, {kEnded, 0, 0, 0, 1, Phase::Done}}},
      {"the run dies: the cover on top, a new run at once; it shows and ends",
       {{kShown, 0, 1, 0, 0, Phase::Watching},
        {0, 1, 0, 1, 0, Phase::Waiting},
        {'s', 0, 0, 0, 0, Phase::Starting},
        {kShown, 0, 1, 0, 0, Phase::Watching},
        {kEnded, 0, 0, 0, 1, Phase::Done}}},
      {"runs that die before they show are started again, ever more slowly, and never give up",
       {{0, 1, 0, 1, 0, Phase::Waiting}, {'s', 0, 0, 0, 0, Phase::Starting}, {0, 1, 0, 0, 0, Phase::Waiting},
        {'s', 0, 0, 0, 0, Phase::Starting}, {0, 1, 0, 0, 0, Phase::Waiting}, {'s', 0, 0, 0, 0, Phase::Starting},
        {0, 1, 0, 0, 0, Phase::Waiting}, {'s', 0, 0, 0, 0, Phase::Starting}, {0, 1, 0, 0, 0, Phase::Waiting},
        {'s', 0, 0, 0, 0, Phase::Starting}, {0, 1, 0, 0, 0, Phase::Waiting}}},
      {"a run that ends normally before it showed ends the guardian", {{kEnded, 0, 0, 0, 1, Phase::Done}}},
      {"an unknown message asks for nothing", {{'x', 0, 0, 0, 0, Phase::Starting}}},
      {"a death after the normal end only ends",
       {{kEnded, 0, 0, 0, 1, Phase::Done}, {0, 0, 0, 0, 1, Phase::Done}}},
  };
  for (const Row& r : rows) {
    Watch w;
    uint64_t now = 0;
    for (size_t i = 0; i < r.steps.size(); ++i) {
      const Step& s = r.steps[i];
      now += 1000;
      Actions a;
      if (s.kind == 's') w.Started();
      else a = s.kind ? w.OnMessage(s.kind) : w.OnRunGone(now);
      const std::string at = std::string(r.what) + ", step " + std::to_string(i);
      EXPECT_EQ(a.raiseCover, s.raiseCover) << at;
      EXPECT_EQ(a.goBeneath, s.goBeneath) << at;
      EXPECT_EQ(a.startAtMs.has_value() && *a.startAtMs == now, s.startNow) << at;
      EXPECT_EQ(a.end, s.end) << at;
      EXPECT_FALSE(a.failedClosed) << at;
      EXPECT_EQ(w.phase(), s.after) << at;
      EXPECT_EQ(w.Forwards(), s.after == Phase::Starting || s.after == Phase::Watching) << at;
      EXPECT_EQ(w.KeepsOnTop(), s.after == Phase::Waiting) << at << ": a run's windows belong above the cover";
    }
  }
}

// Runs that cannot start (a full X server, say) are tried again at once,
// then after half a second, doubling up to ten seconds.
TEST(Watch, StartsThatFailAreSpacedOut) {
  const uint64_t want[] = {0, 0, 500, 1000, 2000, 4000, 8000, 10000, 10000};
  for (int n = 0; n < static_cast<int>(std::size(want)); ++n) EXPECT_EQ(RestartDelayMs(n), want[n]) << n;
  Watch w;
  uint64_t now = 0;
  for (int n = 1; n <= 7; ++n) {
    const Actions a = w.OnRunGone(now);
    ASSERT_TRUE(a.startAtMs) << n;
    EXPECT_EQ(*a.startAtMs - now, RestartDelayMs(n)) << n;
    now = *a.startAtMs + 10;
    w.Started();
  }
  w.OnMessage(kShown);  // it came back
  EXPECT_EQ(w.failedStarts(), 0);
  EXPECT_EQ(*w.OnRunGone(now).startAtMs, now);
}

}  // namespace
