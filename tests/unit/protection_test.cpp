// The start-up's question before a run: is it a protected one, so that the
// backend must keep it as a lock (or refuse it)?
#include "platform/crt/protection.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/temp_windir.h"

namespace {

TEST(ProtectedRun, RunModeWithTheSwitchOn) {
  struct Row {
    const char* cmdLine;
    std::string settings;
    bool want;
  } rows[] = {
      {"/s", "[ScreenSaver.Marvisto]\r\nPWProtected=1\r\n", true},
      {"-S", "[screensaver.marvisto]\nPWProtected=1\n", true},
      {"s", "[ScreenSaver.Marvisto]\nPWProtected=7\n", true},
      {"/s", "[ScreenSaver.Marvisto]\nPWProtected=0\n", false},
      {"/s", "", false},
      {"/s", "[Other]\nPWProtected=1\n", false},
      {"/c", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},
      {"", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},
      {"/s ", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},  // not the run argument: configuration
  };
  for (const Row& r : rows) {
    TempWindir dir;
    if (!r.settings.empty()) dir.Write(r.settings);
    EXPECT_EQ(win16::crt::ProtectedRun(1, r.cmdLine), r.want) << r.cmdLine << " with " << r.settings;
  }
  EXPECT_FALSE(win16::crt::ProtectedRun(1, nullptr));
}

}  // namespace
