#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/password.h"

namespace {

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Converted(std::string s) {
  ConvertString(s.data());
  return s;
}

TEST(TwiddleBits, TakesAStepOnlyWhenTheResultIsStorable) {
  struct Row {
    BYTE c;
    INT v;
    BOOL accepted;
    BYTE after;
  } rows[] = {
      {0x21, 0x01, FALSE, 0x21},  // 0x20: the blank
      {0x3C, 0x01, FALSE, 0x3C},  // 0x3D '='
      {0x5A, 0x01, FALSE, 0x5A},  // 0x5B '['
      {0x5C, 0x01, FALSE, 0x5C},  // 0x5D ']'
      {0x7E, 0x01, FALSE, 0x7E},  // 0x7F
      {0x91, 0x01, FALSE, 0x91},  // 0x90
      {0x92, 0x01, FALSE, 0x92},  // 0x93
      {0x20, 0x01, TRUE, 0x21},
      {0x90, 0x01, TRUE, 0x91},
      {0x93, 0x01, TRUE, 0x92},
      {0xA1, 0x01, TRUE, 0xA0},
      {0x41, 0x41, FALSE, 0x41},      // a NUL is never produced
      {0x41, 0x0101, TRUE, 0x40},     // only the low 8 bits of the value count
      {0x00, 0x41, TRUE, 0x41},       // the byte before a step may be anything
  };
  for (const Row& r : rows) {
    BYTE c = r.c;
    EXPECT_EQ(TwiddleBits(c, r.v), r.accepted) << std::hex << int(r.c) << " ^ " << r.v;
    EXPECT_EQ(c, r.after) << std::hex << int(r.c) << " ^ " << r.v;
  }
  int accepted = 0;
  for (int v = 0; v < 256; ++v) {
    BYTE c = 0;
    accepted += TwiddleBits(c, static_cast<INT>(v));
  }
  EXPECT_EQ(accepted, 189);
}

TEST(Encrypt, FollowsTheStepOrderOfBothPasses) {
  struct Row {
    std::string in;
    std::string hexOut;
  } rows[] = {
      {"", ""},
      // One character: a step with 1 (0x41 -> 0x40), then with the fixed
      // character (0x40 ^ 0xA5 = 0xE5).
      {"A", "e5"},
      // Two characters. Forward: position 0 gets 2 (0x43) and the fixed
      // character (0xE6); position 1 gets 2 (0x40), 1 (0x41), then the new
      // byte 0xE6 (0xA7). Backward: position 1 gets 2 (0xA5) and the fixed
      // character (0x00, refused); position 0 gets 2 (0xE4), 0 (no change),
      // then 0xA5 (0x41).
      {"AB", "41a5"},
      {" ", "21"},  // a blank becomes storable at its first accepted step
      {"SECRET", "b244f1f453b4"},
      {"PASSWORD", "49bcb658e7e94db6"},
  };
  for (const Row& r : rows) {
    std::string s = r.in;
    Encrypt(s.data());
    EXPECT_EQ(Hex(s), r.hexOut) << r.in;
  }
}

TEST(ConvertString, IgnoresLetterCaseAndKeepsLengthWithoutNul) {
  EXPECT_EQ(Converted("secret"), Converted("SECRET"));
  EXPECT_EQ(Converted("SeCrEt"), Converted("SECRET"));
  EXPECT_EQ(Converted("\xE9t\xE9"), Converted("\xC9T\xC9"));

  std::mt19937 gen(12345);
  for (int round = 0; round < 5000; ++round) {
    std::string s(gen() % 21, ' ');
    for (char& c : s) c = static_cast<char>(1 + gen() % 255);
    const std::string out = Converted(s);
    ASSERT_EQ(out.size(), s.size());
    ASSERT_EQ(out.find('\0'), std::string::npos);
    EXPECT_EQ(Converted(s), out);  // the same input always gives the same output
  }
}

}  // namespace
