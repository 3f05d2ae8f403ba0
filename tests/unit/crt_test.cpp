/*
 * Checks the Win16 run-time calls against fixed tables and recomputed values. The random seed and
 * the virtual clock outlive a single call, so a test that depends on one sets it first. Expected
 * numbers assume a 16-bit INT.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "platform/win16.h"

TEST(Crt, RandFollowsTheLinearCongruentialGenerator) {
  win16::srand(1);
  // state = state * 214013 + 2531011, result = bits 16..30
  uint32_t state = 1;
  for (int i = 0; i < 1000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32 by definition. From seed 1 the state becomes 2745024,
    // whose bits 16 to 30 give 41.
    state = state * 214013u + 2531011u;
    ASSERT_EQ(win16::rand(), static_cast<INT>((state >> 16) & 0x7FFF)) << i;
  }
  win16::srand(1);
  EXPECT_EQ(win16::rand(), 41);  // the first value every machine gives for seed 1
  EXPECT_EQ(win16::rand(), 18467);
  EXPECT_EQ(win16::rand(), 6334);
}

TEST(Crt, AtoiReadsLikeTheRunTimeWithSixteenBitWrap) {
  struct Row {
    const char* text;
    INT want;
  } rows[] = {
      {"8080", 8080},     {"  \t42", 42}, {"+7", 7},      {"-1", -1},  {"80abc", 80},
      {"abc", 0},         {"", 0},        {"65535", -1},  {"65536", 0}, {"70000", 4464},
      {"99999999999", static_cast<INT>(static_cast<uint16_t>(99999999999ull % 65536))},
      {"- 5", 0},
  };
  // Results wrap modulo 65536 and are read as signed, so 65535 gives -1 and 70000 gives 4464.
  for (const Row& r : rows) EXPECT_EQ(win16::atoi(r.text), r.want) << '"' << r.text << '"';
}

TEST(Crt, IsprintIsTheAsciiPrintableRange) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(win16::isprint(static_cast<INT>(c)) != 0, c >= 0x20 && c <= 0x7E) << c;
}

TEST(Crt, TimeFollowsTheLayersClock) {
  win16::testing::UseVirtualClock(0, 1700000000);
  EXPECT_EQ(win16::time(nullptr), 1700000000);
  // The clock advances in milliseconds and time counts whole seconds, so 2500 adds 2.
  win16::testing::AdvanceClock(2500);
  LONG t = 0;
  EXPECT_EQ(win16::time(&t), 1700000002);
  EXPECT_EQ(t, 1700000002);
}

TEST(Crt, WsprintfFormats) {
  char buf[1100];
  struct Row {
    std::string got;
    const char* want;
  };
  // All calls share buf, so each result is copied out before the next overwrites it.
  auto f = [&](auto... args) {
    wsprintf(buf, args...);
    return std::string(buf);
  };
  const Row rows[] = {
      {f("%u", static_cast<INT>(7)), "7"},
      {f("%u", static_cast<INT>(0)), "0"},
      {f("%u", static_cast<INT>(-1)), "65535"},
      {f("%d", static_cast<INT>(-1)), "-1"},
      {f("Error while WSAStartup %d", static_cast<INT>(10091)), "Error while WSAStartup 10091"},
      {f("Could not get host address %s", "http://nowhere/"), "Could not get host address http://nowhere/"},
      {f("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
      {f("%x %X %lu %ld", 255, 255, static_cast<DWORD>(4000000000u), static_cast<LONG>(-70000)),
       "ff FF 4000000000 -70000"},
      {f("%c%%%s", 'A', "z"), "A%z"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(Crt, WsprintfNeverWritesMoreThan1024Bytes) {
  std::string big(2000, 'q');
  char buf[1100];
  // Marks the first byte past the limit: 1023 characters plus the terminator fill bytes 0 to 1023.
  buf[1024] = 'X';
  EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1023);
  EXPECT_EQ(buf[1023], '\0');
  EXPECT_EQ(buf[1024], 'X');
}
