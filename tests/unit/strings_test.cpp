/*
 * Checks the platform layer's string functions: the bounded copy, plain copy, concatenation and
 * length, comparison without case, and conversion to capitals in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win16.h"

TEST(Strings, LstrcpynCopiesAtMostCountMinusOneAndTerminates) {
  struct Row {
    const char* src;
    INT count;
    const char* want;
  } rows[] = {
      {"http://host", 8, "http://"},  // the prefix test's 8-byte copy
      {"http", 8, "http"},
      {"abc", 1, ""},
      {"abc", 4, "abc"},
      {"", 5, ""},
  };
  for (const Row& r : rows) {
    char buf[16];
    // The fill makes an overrun visible: with count 8, seven characters and the terminator take
    // indexes 0 to 7, and index 8 must still hold 'X'. Counts have to stay below 16 for that
    // look-up.
    std::memset(buf, 'X', sizeof buf);
    lstrcpyn(buf, r.src, r.count);
    EXPECT_STREQ(buf, r.want) << r.src << " / " << r.count;
    EXPECT_EQ(buf[r.count], 'X') << "wrote past the count";
  }
}

TEST(Strings, CopyConcatenateAndLength) {
  char buf[32];
  lstrcpy(buf, "GET /");
  lstrcat(buf, "quotes.html");
  EXPECT_STREQ(buf, "GET /quotes.html");
  EXPECT_EQ(lstrlen(buf), 16);
  EXPECT_EQ(lstrlen(""), 0);
}

TEST(Strings, LstrcmpiIgnoresCaseOnlyForLetters) {
  EXPECT_EQ(lstrcmpi("HTTP://", "http://"), 0);
  EXPECT_EQ(lstrcmpi("HtTp://", "http://"), 0);
  EXPECT_NE(lstrcmpi("http:/", "http://"), 0);
  EXPECT_NE(lstrcmpi("ftp://x", "http://"), 0);
  EXPECT_EQ(lstrcmpi("\xE9t\xE9", "\xC9T\xC9"), 0);  // é and É
  // By byte value 'a' (97) comes after 'B' (66), so this order holds only if case is folded before
  // comparing.
  EXPECT_LT(lstrcmpi("a", "B"), 0);
  EXPECT_GT(lstrcmpi("b", "A"), 0);
}

TEST(Strings, AnsiUpperMapsWindows1252Letters) {
  struct Row {
    const char* in;
    const char* want;
  } rows[] = {
      {"secret", "SECRET"},
      {"MiXeD 123 !?", "MIXED 123 !?"},
      {"\xE0\xE7\xF6\xFE", "\xC0\xC7\xD6\xDE"},  // à ç ö þ
      {"\xF7\xDF\xB5", "\xF7\xDF\xB5"},          // ÷, ß and µ have no capital here
      {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},  // š œ ž ÿ
  };
  // AnsiUpper writes into its argument, so each row works on a copy of the literal.
  for (const Row& r : rows) {
    std::string s = r.in;
    AnsiUpper(s.data());
    EXPECT_EQ(s, r.want) << r.in;
  }
}
