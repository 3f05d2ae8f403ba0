/*
 * Checks how the saver's settings travel between control.ini and their globals, each test working
 * in a temporary Windows directory. The fixture first loads the section name and the other
 * string-table entries, since the reads and writes here use those strings as section, key and file
 * names. A test then writes a file, or leaves it absent, calls GetIniSettings and looks at the
 * globals. The last test goes the other way and inspects the file after WriteProfileInt.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "display/settings.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"

namespace {

using namespace std::string_literals;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
    // The section name is loaded here, apart from the strings that GetIniEntries is checked for,
    // and has to be in place before a profile call uses it.
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
  }
  TempWindir dir;
};

TEST_F(Settings, EntriesLoadTheStringTableIntoTheirGlobals) {
  EXPECT_STREQ(szAppName, "ScreenSaver.Marvisto");
  EXPECT_STREQ(szIsPassword, "PWProtected");
  EXPECT_STREQ(szIniFile, "control.ini");
  EXPECT_STREQ(szScreenSaver, "ScreenSaver");
  EXPECT_STREQ(szPassword, "Password");
  EXPECT_STREQ(szChangePW, "Change Password");
  EXPECT_STREQ(szHelpFile, "control.hlp");
  EXPECT_STREQ(szDifferentPW, "The values for New Password and Retype New Password do not match.\n\nTry again.");
  EXPECT_STREQ(szBadOldPW,
               "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again.");
  EXPECT_STREQ(szNoHelpMemory,
               "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
               "and then try again.");
}

TEST_F(Settings, DefaultsWithNoFile) {
  // 99 is none of the defaults, so the test passes only if GetIniSettings assigns each global even
  // when there is no file.
  wElapse = 99;
  iCurQuoteNum = 99;
  bPassword = 99;
  GetIniSettings();
  EXPECT_EQ(wElapse, 5);
  EXPECT_EQ(iCurQuoteNum, 0);
  EXPECT_EQ(bPassword, 0);
  EXPECT_STREQ(szQuoteHost, "http://localhost:8080/quotes.html");
}

TEST_F(Settings, ValuesAreReadAsTheFileHoldsThem) {
  const std::string longHost = "http://" + std::string(293, 'h');  // 300 characters
  // INT has 16 bits, so the stored 65535 comes back as -1. The host has 7 + 293 = 300 characters,
  // of which the first 254 are kept.
  dir.Write("[ScreenSaver.Marvisto]\nSpeed=0\nCurrent Quote=65535\nPWProtected=1\nQuoteHost=" + longHost + "\n");
  GetIniSettings();
  EXPECT_EQ(wElapse, 0);  // no bound is applied to the delay
  EXPECT_EQ(iCurQuoteNum, -1);
  EXPECT_EQ(bPassword, 1);
  EXPECT_EQ(std::string(szQuoteHost), longHost.substr(0, 254));
}

// Whatever a damaged file holds, the saver starts with the values that can
// still be read and the defaults for the rest.
TEST_F(Settings, DamagedFilesGiveWhatCanBeReadAndDefaultsForTheRest) {
  // The fixed seed gives the same 65,536 bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string tenMegabyteLine(10 << 20, 'x');
  const std::string kDefaultHost = "http://localhost:8080/quotes.html";
  // Numbers are read up to the first character that does not fit: "12abc" gives 12, while "-" and
  // "yes" give 0, not the default. Section names match without regard to case, and only the first
  // match is searched, so the second section's "Current Quote=2" is not found and the number stays
  // 0.
  const struct Row {
    const char* what;
    std::string content;
    INT speed, quote, password;
    std::string host;
  } rows[] = {
      {"random bytes", noise, 5, 0, 0, kDefaultHost},
      {"random bytes around a good section", noise + "\n[ScreenSaver.Marvisto]\nSpeed=2\n" + noise, 2, 0, 0,
       kDefaultHost},
      {"NULs only", std::string(4096, '\0'), 5, 0, 0, kDefaultHost},
      {"NULs inside values", "[ScreenSaver.Marvisto]\nSpeed=3\0\0 9\nQuoteHost=http://a/\0b\n"s, 3,
       0, 0, "http://a/"},
      {"a 10 MB line before the section", tenMegabyteLine + "\n[ScreenSaver.Marvisto]\nCurrent Quote=4\n", 5, 4, 0,
       kDefaultHost},
      {"a 10 MB value", "[ScreenSaver.Marvisto]\nPWProtected=1\nQuoteHost=" + tenMegabyteLine, 5, 0, 1,
       tenMegabyteLine.substr(0, 254)},
      {"no newline at the end", "[ScreenSaver.Marvisto]\nSpeed=1\nQuoteHost=http://end/", 1, 0, 0, "http://end/"},
      {"duplicate sections and keys: the first counts",
       "[ScreenSaver.Marvisto]\nSpeed=7\nSpeed=8\n[screensaver.marvisto]\nSpeed=9\nCurrent Quote=2\n", 7, 0, 0,
       kDefaultHost},
      {"numbers with junk", "[ScreenSaver.Marvisto]\nSpeed=12abc\nCurrent Quote=-\nPWProtected=yes\n", 12, 0, 0,
       kDefaultHost},
  };
  // The globals are not reset between rows, so a default must overwrite what the row before left:
  // Speed goes from 2 back to 5 at the row of NULs.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    dir.Write(r.content);
    GetIniSettings();
    EXPECT_EQ(wElapse, r.speed);
    EXPECT_EQ(iCurQuoteNum, r.quote);
    EXPECT_EQ(bPassword, r.password);
    EXPECT_EQ(std::string(szQuoteHost), r.host);
  }
}

TEST_F(Settings, WriteProfileIntWritesUnsignedDecimalAndKeepsTheRest) {
  const std::string before =
      "[ScreenSaver]\r\nPassword=ABC\r\n\r\n[ScreenSaver.Marvisto]\r\nSpeed=5\r\nQuoteHost=http://x/\r\n";
  dir.Write(before);
  struct Row {
    INT value;
    const char* text;
  } rows[] = {{7, "7"}, {0, "0"}, {-1, "65535"}, {32767, "32767"}};
  // Each write replaces the entry of the one before, which is why a single "Current Quote" line,
  // the last value's, is expected at the end. The -1 is stored as 65535, the form that reads back
  // as -1.
  for (const Row& r : rows) {
    WriteProfileInt(szAppName, szCurQuoteNum, r.value);
    char buf[40];
    GetPrivateProfileString(szAppName, szCurQuoteNum, "", buf, sizeof buf, szIniFile);
    EXPECT_STREQ(buf, r.text);
  }
  const std::string after = dir.Read();
  const std::string kept = "[ScreenSaver]\r\nPassword=ABC\r\n\r\n[ScreenSaver.Marvisto]\r\nSpeed=5\r\nQuoteHost=http://x/\r\n";
  EXPECT_EQ(after.substr(0, kept.size()), kept);
  EXPECT_EQ(after.substr(kept.size()), "Current Quote=32767\r\n");
}

}  // namespace
