// The start-up's question before a run: is it a protected one, so that the
// backend must keep it as a lock (or refuse it)? The program's own settings
// code answers it, and its answer is the run's.
#include "app/protection.h"

#include <gtest/gtest.h>

#include <string>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

#include "shell/password.h"
#include "tests/table.h"
#include "tests/temp_windir.h"

namespace {

using marvisto::app::Protection;
using marvisto::app::RunProtection;

struct SwitchRow {
  const char* name;
  const char* cmdLine;
  std::string settings;
  bool want;
};

const SwitchRow kSwitchRows[] = {
    {"run, switch on, CRLF", "/s", "[ScreenSaver.Marvisto]\r\nPWProtected=1\r\n", true},
    {"run in capitals, section in small letters", "-S", "[screensaver.marvisto]\nPWProtected=1\n", true},
    {"bare run letter, switch 7", "s", "[ScreenSaver.Marvisto]\nPWProtected=7\n", true},
    {"run, switch off", "/s", "[ScreenSaver.Marvisto]\nPWProtected=0\n", false},
    {"run, no settings file", "/s", "", false},
    {"run, switch in another section", "/s", "[Other]\nPWProtected=1\n", false},
    {"configuration", "/c", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},
    {"no argument", "", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},
    {"run argument with a blank", "/s ", "[ScreenSaver.Marvisto]\nPWProtected=1\n", false},  // configuration
};

class ProtectedRun : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(ProtectedRun, RunModeWithTheSwitchOn) {
  const SwitchRow& r = GetParam();
  TempWindir dir;
  if (!r.settings.empty()) dir.Write(r.settings);
  EXPECT_EQ(RunProtection(1, r.cmdLine).kind == Protection::Kind::On, r.want);
}

INSTANTIATE_TEST_SUITE_P(Rows, ProtectedRun, ::testing::ValuesIn(kSwitchRows), ByName());

TEST(ProtectedRunWithoutCommandLine, IsNone) {
  TempWindir dir;
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n");
  EXPECT_EQ(RunProtection(1, nullptr).kind, Protection::Kind::Off);
}

// The stored password comes with the protection, read at the same moment,
// and the answer is the run's own: the saver's prompt keeps to it.
TEST(RunProtection, ComesWithTheStoredPasswordAndIsTheRuns) {
  TempWindir dir;
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n[ScreenSaver]\nPassword=ABC\n");
  const Protection p = RunProtection(1, "/s");
  EXPECT_EQ(p.kind, Protection::Kind::On);
  EXPECT_EQ(p.password, "ABC");
  EXPECT_TRUE(bRunProtectionDecided);
  EXPECT_TRUE(bRunProtected);
  EXPECT_STREQ(szRunPassword, "ABC");
}

// A settings file that is there but cannot be read says nothing of the
// protection: never "off", which would let one key end a locked screen.
struct UnreadableRow {
  const char* name;
  bool folder;   // a folder where the file should be
  rlim_t files;  // descriptors allowed; 0: as they are
};

const UnreadableRow kUnreadableRows[] = {{"a folder in its place", true, 0}, {"no descriptor left", false, 1}};

class UnreadableSettings : public ::testing::TestWithParam<UnreadableRow> {};

TEST_P(UnreadableSettings, AreNotAnUnprotectedRun) {
  const UnreadableRow& r = GetParam();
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
  const Protection p = RunProtection(1, "/s");
  if (r.files) setrlimit(RLIMIT_NOFILE, &before);
  if (spare >= 0) close(spare);
  EXPECT_EQ(p.kind, Protection::Kind::Unreadable);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadableSettings, ::testing::ValuesIn(kUnreadableRows), ByName());

TEST(RunProtection, NoSettingsFileIsARunWithoutProtection) {
  TempWindir none;
  EXPECT_EQ(RunProtection(1, "/s").kind, Protection::Kind::Off);
}

}  // namespace
