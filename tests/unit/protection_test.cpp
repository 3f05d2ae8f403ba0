// The start-up's question before a run: is it a protected one, so that the
// backend must keep it as a lock (or refuse it)?
#include "platform/crt/protection.h"

#include <gtest/gtest.h>

#include <string>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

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

// The stored password comes with the protection, read at the same moment.
TEST(RunProtection, ComesWithTheStoredPassword) {
  TempWindir dir;
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n[ScreenSaver]\nPassword=ABC\n");
  const win16::crt::Protection p = win16::crt::RunProtection(1, "/s");
  EXPECT_EQ(p.kind, win16::crt::Protection::Kind::On);
  EXPECT_EQ(p.password, "ABC");
}

// A settings file that is there but cannot be read says nothing of the
// protection: never "off", which would let one key end a locked screen.
TEST(RunProtection, AFileThatCannotBeReadIsNotAnUnprotectedRun) {
  struct Row {
    const char* name;
    bool folder;    // a folder where the file should be
    rlim_t files;   // descriptors allowed; 0: as they are
  } rows[] = {{"a folder in its place", true, 0}, {"no descriptor left", false, 1}};
  for (const Row& r : rows) {
    TempWindir dir;
    if (r.folder) std::filesystem::create_directory(dir.Path());
    else dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n");
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    int spare = -1;
    if (r.files) {
      // Every descriptor taken, up to a limit just above the highest open one.
      spare = dup(0);
      rlimit low = before;
      low.rlim_cur = static_cast<rlim_t>(spare) + 1;
      setrlimit(RLIMIT_NOFILE, &low);
    }
    const win16::crt::Protection p = win16::crt::RunProtection(1, "/s");
    const bool protectedRun = win16::crt::ProtectedRun(1, "/s");
    if (r.files) setrlimit(RLIMIT_NOFILE, &before);
    if (spare >= 0) close(spare);
    EXPECT_EQ(p.kind, win16::crt::Protection::Kind::Unreadable) << r.name;
    EXPECT_FALSE(protectedRun) << r.name;
  }
  TempWindir none;  // no file at all: a run without protection
  EXPECT_EQ(win16::crt::RunProtection(1, "/s").kind, win16::crt::Protection::Kind::Off);
}

}  // namespace
