// Shared test main: every case starts with the layer and the saver's globals
// in their start state and a watchdog, so a loop that never returns fails the
// case instead of hanging; no fixture resets anything by hand, and a table of
// cases is a parameterised test (tests/table.h), so each row starts so too.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/saver_state.h"

namespace {

class StartState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    win16::testing::Reset();
    ResetSaverState();
    win16::testing::SetWatchdog(10000);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    win16::testing::Reset();
    ResetSaverState();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new StartState);
  return RUN_ALL_TESTS();
}
