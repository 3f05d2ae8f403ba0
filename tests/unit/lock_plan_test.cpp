// How a protected run is made a lock follows from what the backend can do,
// whatever its name.
#include "app/lock_plan.h"

#include <gtest/gtest.h>

#include "tests/table.h"

namespace {

using marvisto::app::LockPlan;
using marvisto::app::PlanLock;
using Abilities = win16::backend::LockAbilities;
using Guardian = Abilities::Guardian;

struct Row {
  const char* name;
  bool showWindows;
  Abilities can;
  LockPlan want;
};

const Row kRows[] = {
    {"no display", false, {true, true, Guardian::Beside}, LockPlan::NoDisplay},
    {"no way to lock", true, {false, true, Guardian::Above}, LockPlan::NoLock},
    {"a lock that outlives its client", true, {true, false, Guardian::None}, LockPlan::Alone},
    {"a lock that outlives its client, a guardian known", true, {true, false, Guardian::Beside}, LockPlan::Alone},
    {"a lock that ends with its client, no guardian", true, {true, true, Guardian::None}, LockPlan::NoGuardian},
    {"a guardian beside", true, {true, true, Guardian::Beside}, LockPlan::GuardianBeside},
    {"a guardian above", true, {true, true, Guardian::Above}, LockPlan::GuardianAbove},
};

class LockPlanTest : public ::testing::TestWithParam<Row> {};

TEST_P(LockPlanTest, FollowsTheAbilities) {
  const Row& r = GetParam();
  EXPECT_EQ(PlanLock(r.showWindows, r.can), r.want);
}

INSTANTIATE_TEST_SUITE_P(Rows, LockPlanTest, ::testing::ValuesIn(kRows), ByName());

// What each backend says: the start-up's old tests of a backend's name
// come from here now.
TEST(LockAbilities, OfTheBackendWithoutADisplayAskForNoGuardian) {
  const Abilities can = win16::backend::Current().Locking();
  EXPECT_TRUE(can.lock);
  EXPECT_FALSE(can.endsWithClient);
  EXPECT_EQ(PlanLock(win16::backend::Current().CanShowWindows(), can), LockPlan::Alone);
}

}  // namespace
