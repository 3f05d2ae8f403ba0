// The frame layout's arithmetic, with a measuring function of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/layout.h"

namespace {

// Every character is 10 pixels wide except 'W' (20); every line 16 high.
struct FakeMeasure {
  struct Call {
    LPCSTR text;
    std::string seen;
  };
  std::vector<Call> calls;
  WORD height = 16;
  DWORD fixedWidth = 0;  // when set, every line measures this wide

  static DWORD Measure(void* context, LPCSTR text, INT count) {
    auto* self = static_cast<FakeMeasure*>(context);
    self->calls.push_back({text, std::string(text, static_cast<size_t>(count))});
    DWORD width = 0;
    for (INT i = 0; i < count; ++i) width += text[i] == 'W' ? 20 : 10;
    if (self->fixedWidth) width = self->fixedWidth;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(width), self->height));
  }
};

WORDSIZE Measure(const std::string& words, FakeMeasure& m) {
  WORDSIZE size{};
  MeasureWords(words.c_str(), FakeMeasure::Measure, &m, &size);
  return size;
}

TEST(LayoutMeasure, LineCountsWidthsAndHeights) {
  struct Row {
    const char* words;
    INT lines;
    INT w;
    INT h;
  } rows[] = {
      {"abc", 1, 30, 16},
      {"ab\ncdWf\nx", 3, 50, 48},            // the middle line is the widest
      {"ab\ncd\n", 3, 20, 48},               // a final line feed counts an empty last line
      {"abc\r\nde", 2, 30, 32},              // CR is not measured
      {"a\r\r\rbc\n\r", 2, 30, 32},
      {"", 1, 0, 16},
      {"\n\n\n", 4, 0, 64},
  };
  for (const Row& r : rows) {
    FakeMeasure m;
    const WORDSIZE size = Measure(r.words, m);
    EXPECT_EQ(size.line_cnt, r.lines) << r.words;
    EXPECT_EQ(size.w, r.w) << r.words;
    EXPECT_EQ(size.h, r.h) << r.words;
    EXPECT_EQ(m.calls.size(), static_cast<size_t>(r.lines)) << "one measurement per line: " << r.words;
    for (const auto& c : m.calls) EXPECT_EQ(c.seen.find('\r'), std::string::npos) << r.words;
  }
}

TEST(LayoutMeasure, EachLineIsMeasuredAsItsOwnCharacters) {
  FakeMeasure m;
  Measure("one\r\ntwo words\nthree", m);
  ASSERT_EQ(m.calls.size(), 3u);
  EXPECT_EQ(m.calls[0].seen, "one");
  EXPECT_EQ(m.calls[1].seen, "two words");
  EXPECT_EQ(m.calls[2].seen, "three");
}

TEST(LayoutMeasure, LinesLongerThanTheLineBufferAreMeasuredInPlace) {
  struct Row {
    std::string words;
    INT w;
    size_t calls;
    bool inPlace;  // the measured text lies inside `words`
  } rows[] = {
      {std::string(255, 'a'), 2550, 1, false},                          // fits `line` exactly
      {std::string(256, 'a'), 2560, 1, true},                           // one too many
      {std::string(1023, 'a'), 10230, 1, true},                         // a whole quotation on one line
      {std::string(300, 'a') + "\r" + std::string(300, 'b'), 6000, 2, true},  // CR still not measured
      {"x\n" + std::string(400, 'W') + "\nyy", 8000, 3, true},
  };
  for (const Row& r : rows) {
    FakeMeasure m;
    const WORDSIZE size = Measure(r.words, m);
    EXPECT_EQ(size.w, r.w) << r.words.size();
    EXPECT_EQ(m.calls.size(), r.calls) << r.words.size();
    bool anyInside = false;
    for (const auto& c : m.calls) {
      EXPECT_EQ(c.seen.find('\r'), std::string::npos);
      EXPECT_EQ(c.seen.find('\n'), std::string::npos);
      anyInside |= c.text >= r.words.c_str() && c.text < r.words.c_str() + r.words.size() && c.seen.size() > 255;
    }
    EXPECT_EQ(anyInside, r.inPlace) << r.words.size();
  }
}

// A width past what a 16-bit number holds is wider than any screen: it is
// the widest, not a negative number or the remainder of a sum.
TEST(LayoutMeasure, AWidthPast32767Is32767) {
  struct Row {
    const char* name;
    std::string words;
    DWORD fixedWidth;  // 0: 10 pixels a character, 20 a 'W'
    INT w;
  } rows[] = {
      {"a line measured at 40,000", "a\nb", 40000, 32767},
      {"a line measured at 65,535, the most a measurement holds", "a", 65535, 32767},
      {"a line of 32,767 stays", "a", 32767, 32767},
      {"a line of 32,766 stays", "a", 32766, 32766},
      {"a long line whose pieces add up to 40,920", std::string(2046, 'W') + "\nx", 0, 32767},
      {"a long line whose pieces add up past 65,535", std::string(1000, 'W') + "\r" + std::string(2400, 'W'), 0,
       32767},
  };
  for (const Row& r : rows) {
    FakeMeasure m;
    m.fixedWidth = r.fixedWidth;
    EXPECT_EQ(Measure(r.words, m).w, r.w) << r.name;
  }
}

TEST(LayoutMeasure, ArithmeticIsSixteenBit) {
  // 1024 lines of 40 pixels: 40960 wraps to -24576.
  FakeMeasure tall;
  tall.height = 40;
  const WORDSIZE size = Measure(std::string(1023, '\n'), tall);
  EXPECT_EQ(size.line_cnt, 1024);
  EXPECT_EQ(size.h, -24576);
}

// The height DT_WORDBREAK gives, as the test's own fake: the words and the
// width it was asked about, and a height of its choosing.
struct FakeWrap {
  std::vector<std::pair<std::string, INT>> calls;
  INT height = 0;

  static INT Wrap(void* context, LPCSTR text, INT width) {
    auto* self = static_cast<FakeWrap*>(context);
    self->calls.emplace_back(text, width);
    return self->height;
  }
};

TEST(LayoutWrap, ATextAsWideAsTheScreenOrWiderIsBrokenAtTheScreensWidth) {
  const RECT screen{0, 0, 640, 480};
  struct Row {
    const char* name;
    INT w;
    bool wrapped;
  } rows[] = {
      {"one pixel narrower fits", 639, false},
      {"as wide", 640, true},
      {"wider", 2000, true},
      {"the widest a measurement gives", 32767, true},
  };
  for (const Row& r : rows) {
    FakeWrap wrap;
    wrap.height = 160;
    WORDSIZE size{2, r.w, 32, 0x00200000};
    WrapWords("two words\nand more", &screen, FakeWrap::Wrap, &wrap, &size);
    if (r.wrapped) {
      ASSERT_EQ(wrap.calls.size(), 1u) << r.name;
      EXPECT_EQ(wrap.calls[0].first, "two words\nand more") << r.name;
      EXPECT_EQ(wrap.calls[0].second, 640) << r.name;
      EXPECT_EQ(size.w, 640) << r.name;
      EXPECT_EQ(size.h, 160) << r.name;
    } else {
      EXPECT_TRUE(wrap.calls.empty()) << r.name;
      EXPECT_EQ(size.w, r.w) << r.name;
      EXPECT_EQ(size.h, 32) << r.name;
    }
    EXPECT_EQ(size.line_cnt, 2) << r.name;  // the count of the text's own lines
  }
}

TEST(LayoutFont, SizeFollowsTheScreenWidth) {
  struct Row {
    INT screenWidth;
    INT points;
    INT lfHeight;
  } rows[] = {
      {640, 10, -13}, {800, 13, -17}, {1024, 17, -23}, {1920, 32, -43},
      {59, 0, 0},     {60, 1, -1},    {0, 0, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TextSizeFor(r.screenWidth), r.points) << r.screenWidth;
    EXPECT_EQ(FontHeightFor(TextSizeFor(r.screenWidth), 96), r.lfHeight) << r.screenWidth;
  }
}

// The generator's next values from the same seed, drawn by the test itself.
std::vector<INT> Draws(UINT seed, int n) {
  win16::srand(seed);
  std::vector<INT> v;
  for (int i = 0; i < n; ++i) v.push_back(win16::rand());
  return v;
}

TEST(LayoutPlace, DrawsOnePositionPerAxisThatHasRoom) {
  const RECT screen{0, 0, 640, 480};
  struct Row {
    INT w, h;
    int draws;  // rand() calls made
  } rows[] = {
      {100, 50, 2},
      {640, 50, 1},   // as wide as the screen: drawn from 0, no draw
      {700, 50, 1},
      {100, 480, 1},  // as tall: no draw for the top
      {640, 480, 0},
      {639, 479, 2},  // one pixel of room each way: both positions 0
  };
  for (const Row& r : rows) {
    for (UINT seed : {1u, 77u, 4242u}) {
      const std::vector<INT> v = Draws(seed, 3);
      win16::srand(seed);
      const WORDSIZE size{1, r.w, r.h, 0};
      RECT rect = screen;
      PlaceWords(&size, &screen, &rect);
      EXPECT_EQ(win16::rand(), v[static_cast<size_t>(r.draws)]) << "draws made for " << r.w << "x" << r.h;

      size_t next = 0;
      const INT left = r.w >= 640 ? INT{0} : static_cast<INT>(v[next++] % (640 - r.w));
      const INT top = r.h >= 480 ? INT{0} : static_cast<INT>(v[next++] % (480 - r.h));
      EXPECT_EQ(rect.left, left);
      EXPECT_EQ(rect.top, top);
      EXPECT_EQ(rect.right, left + r.w);
      EXPECT_EQ(rect.bottom, top + r.h);
    }
  }
}

TEST(LayoutPlace, NarrowTextAlwaysEndsInsideTheScreen) {
  const RECT screen{0, 0, 640, 480};
  const WORDSIZE size{1, 200, 30, 0};
  win16::srand(9);
  INT lowest = 32767, highest = -1;
  for (int i = 0; i < 2000; ++i) {
    RECT rect = screen;
    PlaceWords(&size, &screen, &rect);
    ASSERT_GE(rect.left, 0);
    ASSERT_LE(rect.left, 639 - 200);
    ASSERT_LE(rect.right, 640);
    ASSERT_GE(rect.top, 0);
    ASSERT_LE(rect.bottom, 480);
    lowest = std::min(lowest, rect.left);
    highest = std::max(highest, rect.left);
  }
  // The whole range is used, not only part of it.
  EXPECT_LT(lowest, 10);
  EXPECT_GT(highest, 429);
}

TEST(LayoutPlace, WrappedHeightStillPlacesWithSixteenBitRange) {
  // h = -24576 is less than the screen height, so a top is drawn modulo
  // (480 + 24576) = 25056, which is still positive in 16 bits.
  const RECT screen{0, 0, 640, 480};
  const WORDSIZE size{1024, 10, -24576, 0};
  const std::vector<INT> v = Draws(5, 2);
  win16::srand(5);
  RECT rect = screen;
  PlaceWords(&size, &screen, &rect);
  EXPECT_EQ(rect.top, v[1] % 25056);
  EXPECT_EQ(rect.bottom, static_cast<INT>(rect.top - 24576));
}

}  // namespace
