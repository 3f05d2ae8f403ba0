#include <gtest/gtest.h>

#include <string>

#include "display/settings.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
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
  dir.Write("[ScreenSaver.Marvisto]\nSpeed=0\nCurrent Quote=65535\nPWProtected=1\nQuoteHost=" + longHost + "\n");
  GetIniSettings();
  EXPECT_EQ(wElapse, 0);  // no bound is applied to the delay
  EXPECT_EQ(iCurQuoteNum, -1);
  EXPECT_EQ(bPassword, 1);
  EXPECT_EQ(std::string(szQuoteHost), longHost.substr(0, 254));
}

TEST_F(Settings, WriteProfileIntWritesUnsignedDecimalAndKeepsTheRest) {
  const std::string before =
      "[ScreenSaver]\r\nPassword=ABC\r\n\r\n[ScreenSaver.Marvisto]\r\nSpeed=5\r\nQuoteHost=http://x/\r\n";
  dir.Write(before);
  struct Row {
    INT value;
    const char* text;
  } rows[] = {{7, "7"}, {0, "0"}, {-1, "65535"}, {32767, "32767"}};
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
