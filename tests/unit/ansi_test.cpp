// Code page 1252 in Unicode: one table for the fonts' glyphs, the keyboards'
// characters and the desktop's UTF-8 titles.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/ansi.h"

namespace {

namespace ansi = win16::ansi;

TEST(Ansi, TextAsUtf8) {
  struct Row {
    std::string ansi, utf8;
  } rows[] = {{"Marvisto", "Marvisto"},
              {"", ""},
              {"Caf\xE9", "Caf\xC3\xA9"},
              {"\x80 5", "\xE2\x82\xAC 5"},
              {"\x99", "\xE2\x84\xA2"},
              {"a\x81z", "a\xEF\xBF\xBDz"}};  // unassigned: the replacement character
  for (const Row& r : rows) EXPECT_EQ(ansi::ToUtf8(r.ansi), r.utf8) << r.ansi;
}

TEST(Ansi, CharactersOfTheCodePage) {
  struct Row {
    char32_t u;
    char ch;
  } rows[] = {
      {U'a', 'a'},
      {0x1B, 0x1B},
      {0xE9, static_cast<char>(0xE9)},
      {0xFF, static_cast<char>(0xFF)},
      {0x20AC, static_cast<char>(0x80)},
      {0x2122, static_cast<char>(0x99)},
      {0x0178, static_cast<char>(0x9F)},
      {0x81, 0},  // a C1 control: no key types it
      {0x9F, 0},
      {0xFFFD, 0},  // the replacement character is none of the unassigned codes
      {0x0432, 0},  // not in the code page
      {0x1F600, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ansi::FromUnicode(r.u), r.ch) << static_cast<uint32_t>(r.u);
}

// The five unassigned codes are the replacement character; every other code
// is a character of its own that comes back to it.
TEST(Ansi, EveryCodeIsOneCharacterOrTheReplacement) {
  for (unsigned c = 1; c <= 0xFF; ++c) {
    const char32_t u = ansi::ToUnicode(static_cast<uint8_t>(c));
    const bool unassigned = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (unassigned) {
      EXPECT_EQ(u, ansi::kUnassigned) << c;
    } else {
      EXPECT_EQ(static_cast<uint8_t>(ansi::FromUnicode(u)), c) << c;
    }
  }
}

}  // namespace
