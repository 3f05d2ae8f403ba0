// Shared test main: every case starts with the layer in its start state and a
// watchdog, so a loop that never returns fails the case instead of hanging.
#include <gtest/gtest.h>

#include "platform/testing.h"

namespace {

class ResetLayer : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    win16::testing::Reset();
    win16::testing::SetWatchdog(10000);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { win16::testing::Reset(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetLayer);
  return RUN_ALL_TESTS();
}
