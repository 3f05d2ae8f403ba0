// Frames of the saver screen on the headless framebuffer. The expected colour
// and place of each frame are worked out here from the same seeded generator
// and an independently made font of the same request.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/marvisto.h"
#include "platform/testing.h"
#include "retrieval/scanner.h"
#include "tests/unit/pixels.h"
#include "tests/unit/png_read.h"
#include "tests/table.h"

namespace {

using win16::testing::Capture;
using win16::testing::Frame;

struct Expected {
  uint32_t colour;  // 0x00RRGGBB
  RECT rect;
  int lineHeight;
  std::vector<INT> nextDraws;  // what rand() gives after the frame
};

// The font height each screen width asks for: width / 60 points at 96 pixels
// per inch, rounded to the nearest pixel.
INT HeightFor(INT width) {
  switch (width) {
    case 50: return 0;  // below 60 pixels: the default height
    case 640: return -13;
    case 800: return -17;
    case 1024: return -23;
    case 1920: return -43;
    case 3840: return -85;
    case 7680: return -171;
    default: ADD_FAILURE() << "no height for " << width; return 0;
  }
}

// The frame's draws: blue, green, red, then the left edge and the top when
// the text leaves room for them.
Expected Expect(UINT seed, const std::string& words, INT width, INT height) {
  win16::srand(seed);
  const int blue = win16::rand() % 256, green = win16::rand() % 256, red = win16::rand() % 256;
  LOGFONT lf{};
  lf.lfHeight = HeightFor(width);
  std::strcpy(lf.lfFaceName, "Arial Bold");
  const HDC dc = GetDC(0);
  const HFONT font = CreateFontIndirect(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  int w = 0, lines = 0, cell = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(words.find('\n', start), words.size());
    std::string line = words.substr(start, end - start);
    std::erase(line, '\r');
    const DWORD e = GetTextExtent(dc, line.c_str(), static_cast<INT>(line.size()));
    w = std::max<int>(w, LOWORD(e));
    cell = HIWORD(e);
    ++lines;
    if (end == words.size()) break;
    start = end + 1;
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(0, dc);
  const int h = cell * lines;
  const int left = w >= width ? 0 : win16::rand() % (width - w);
  const int top = h >= height ? 0 : win16::rand() % (height - h);
  Expected e{static_cast<uint32_t>((red << 16) | (green << 8) | blue),
             {static_cast<INT>(left), static_cast<INT>(top), static_cast<INT>(left + w), static_cast<INT>(top + h)},
             cell,
             {}};
  for (int i = 0; i < 3; ++i) e.nextDraws.push_back(win16::rand());
  return e;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RenderTest";
    ASSERT_NE(RegisterClass(&wc), 0);
  }

  HWND Screen(INT width, INT height) {
    win16::testing::SetScreenSize(width, height);
    hwnd_ = CreateWindowEx(WS_EX_TOPMOST, "RenderTest", "", WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
    screen_rect = RECT{0, 0, width, height};
    return hwnd_;
  }
  void Quote(const std::string& text) {
    done_reading = 1;
    lstrcpyn(szQuote, text.c_str(), QUOTE_SIZE);
  }
  // A frame from `seed`, and what rand() gives after it.
  Frame Shoot(UINT seed, std::vector<INT>* after = nullptr) {
    win16::srand(seed);
    StartQuote(hwnd_);
    if (after) {
      for (int i = 0; i < 3; ++i) after->push_back(win16::rand());
    }
    return Capture(hwnd_);
  }

  HWND hwnd_ = 0;
};

// Every lit pixel inside the rectangle, and in the frame's colour.
void ExpectInsideAndInColour(const Frame& f, const Expected& e, const char* what) {
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const uint32_t p = f.At(x, y);
      if (!p) continue;
      ASSERT_TRUE(x >= e.rect.left && x < e.rect.right && y >= e.rect.top && y < e.rect.bottom)
          << what << ": lit pixel at " << x << "," << y << " outside " << e.rect.left << "," << e.rect.top << "-"
          << e.rect.right << "," << e.rect.bottom;
      ASSERT_TRUE(pixels::IsBlendOverBlack(p, e.colour)) << what << ": " << std::hex << p << " vs " << e.colour;
    }
  }
}

// The frame is the text drawn over black and nothing more: whatever the
// text's own background covers between and around the glyphs is black too.
// The same text drawn here with no background of its own, over black, gives
// the frame to compare with.
void ExpectTextOverBlack(HWND hwnd, const Frame& f, const std::string& words, const Expected& e, const char* what) {
  const HDC dc = GetDC(hwnd);
  const RECT all{0, 0, static_cast<INT>(f.width), static_cast<INT>(f.height)};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(static_cast<BYTE>(e.colour >> 16), static_cast<BYTE>(e.colour >> 8),
                       static_cast<BYTE>(e.colour)));
  LOGFONT lf{};
  lf.lfHeight = HeightFor(static_cast<INT>(f.width));
  std::strcpy(lf.lfFaceName, "Arial Bold");
  const HFONT font = CreateFontIndirect(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  RECT rect = e.rect;
  DrawText(dc, words.c_str(), static_cast<INT>(words.size()), &rect, DT_WORDBREAK);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd, dc);
  const Frame over = Capture(hwnd);
  ASSERT_EQ(over.pixels.size(), f.pixels.size());
  int differ = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      if (f.At(x, y) == over.At(x, y)) continue;
      if (differ++ == 0) {
        ADD_FAILURE() << what << ": " << std::hex << f.At(x, y) << " at " << std::dec << x << "," << y
                      << " where the text over black has " << std::hex << over.At(x, y);
      }
    }
  }
  EXPECT_EQ(differ, 0) << what << ": pixels that differ from the text over black";
}

bool Visible(uint32_t colour) {
  return std::max({pixels::Channel(colour, 0), pixels::Channel(colour, 1), pixels::Channel(colour, 2)}) >= 48;
}

TEST_F(Render, AnEmptyQuotationAfterThePageEndIsABlackScreen) {
  const HWND w = Screen(640, 480);
  const HDC dc = GetDC(w);
  FillRect(dc, &screen_rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));  // last frame's leftovers
  ReleaseDC(w, dc);
  Quote("");
  std::vector<INT> after;
  const Frame f = Shoot(31, &after);
  EXPECT_TRUE(pixels::LitBox(f).Empty());
  // Colour and place were still drawn: five draws, as for any text.
  EXPECT_EQ(after, Expect(31, "", 640, 480).nextDraws);
  // The frame handed back its context and deleted its font.
  EXPECT_EQ(win16::testing::LiveDCs(), 0);
  EXPECT_EQ(win16::testing::LiveGdiObjects(), 0);
}

struct ScreenSize {
  const char* name;
  INT width, height;
};
const ScreenSize kScreenSizes[] = {
    {"640x480", 640, 480}, {"800x600", 800, 600}, {"1024x768", 1024, 768}, {"50x40 at the default font height", 50, 40}};

class RenderAtScreenSize : public Render, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(RenderAtScreenSize, AnAsteriskUntilThePageEnd) {
  const ScreenSize& r = GetParam();
  Screen(r.width, r.height);
  std::strcpy(szQuote, "Not drawn before the page end");  // the page has not ended: done_reading is 0
  for (UINT seed : {3u, 1000u, 65535u}) {
    const Expected e = Expect(seed, "*", r.width, r.height);
    std::vector<INT> after;
    const Frame f = Shoot(seed, &after);
    ExpectInsideAndInColour(f, e, "*");
    ExpectTextOverBlack(hwnd_, f, "*", e, "*");
    EXPECT_EQ(after, e.nextDraws);
    if (Visible(e.colour)) {
      EXPECT_GT(pixels::CountLit(f, 0, 0, f.width, f.height), 0) << seed;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(ScreenSizes, RenderAtScreenSize, ::testing::ValuesIn(kScreenSizes), ByName());

TEST_F(Render, AQuotationStaysInItsRectangleInTheFramesColour) {
  Screen(1024, 768);
  const std::string text = "Nothing is so firmly believed\r\nas that which we least know.\n-- Michel de Montaigne";
  Quote(text);
  int visible = 0;
  for (UINT seed = 1; seed <= 12; ++seed) {
    const Expected e = Expect(seed, text, 1024, 768);
    std::vector<INT> after;
    const Frame f = Shoot(seed, &after);
    ExpectInsideAndInColour(f, e, "quotation");
    ExpectTextOverBlack(hwnd_, f, text, e, "quotation");
    EXPECT_EQ(after, e.nextDraws);
    if (!Visible(e.colour)) continue;
    ++visible;
    // Three lines, each in its own band of the rectangle.
    for (int band = 0; band < 3; ++band) {
      EXPECT_GT(pixels::CountLit(f, e.rect.left, e.rect.top + band * e.lineHeight, e.rect.right,
                                 e.rect.top + (band + 1) * e.lineHeight),
                0)
          << "seed " << seed << " line " << band;
    }
  }
  EXPECT_GT(visible, 4);
  EXPECT_EQ(win16::testing::LiveDCs(), 0);
  EXPECT_EQ(win16::testing::LiveGdiObjects(), 0);
}

TEST_F(Render, MoveQuoteDrawsTheSameFrame) {
  Screen(800, 600);
  Quote("The same\nframe");
  const Frame started = Shoot(77);
  const HDC dc = GetDC(hwnd_);
  FillRect(dc, &screen_rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(hwnd_, dc);
  win16::srand(77);
  MoveQuote(hwnd_);
  EXPECT_EQ(Capture(hwnd_).pixels, started.pixels);
  EXPECT_GT(pixels::CountLit(started, 0, 0, 800, 600), 0);
}

TEST_F(Render, TextAsWideOrAsTallAsTheScreenStartsAtItsEdge) {
  Screen(640, 480);
  struct Row {
    std::string text;
    bool wide, tall;
  } rows[] = {
      {std::string(80, 'W'), true, false},
      {std::string(60, '\n') + "x", false, true},
  };
  for (const Row& r : rows) {
    Quote(r.text);
    const Expected e = Expect(5, r.text, 640, 480);
    ASSERT_EQ(e.rect.right - e.rect.left >= 640, r.wide);
    ASSERT_EQ(e.rect.bottom - e.rect.top >= 480, r.tall);
    std::vector<INT> after;
    const Frame f = Shoot(5, &after);
    EXPECT_EQ(after, e.nextDraws);  // one draw fewer for the full axis
    const pixels::Box lit = pixels::LitBox(f);
    if (r.wide) {
      EXPECT_EQ(e.rect.left, 0);
      EXPECT_LT(lit.left, 4);
      EXPECT_GT(lit.right, 620);  // cut at the right edge, not wrapped
      EXPECT_LE(lit.bottom - lit.top, e.lineHeight);
    }
    if (r.tall) {
      EXPECT_EQ(e.rect.top, 0);
      EXPECT_GT(lit.top, 440);  // the last line is past the screen's bottom: only "x" at the end shows
    }
  }
}

// Words of a quotation, cut to `n` characters at a word's end.
std::string Words(size_t n) {
  const std::string sentence =
      "The only way to make sense out of change is to plunge into it, move with it, and join the dance. ";
  std::string text;
  while (text.size() < n) text += sentence;
  text.resize(n);
  while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.pop_back();
  return text;
}

struct Wide {
  const char* name;
  INT width, height;
  size_t characters;
};
const Wide kWides[] = {
    {"1920x1080 with the first item of the benchmark's page",
     1920, 1080, 0},
    {"1920x1080 with 700 characters", 1920, 1080, 700},
    {"3840x2160 with 150 characters", 3840, 2160, 150},
    {"3840x2160 with 1,023 characters, wider than 16 bits hold", 3840, 2160, 1023},
    {"7680x4320 with 150 characters", 7680, 4320, 150},
    {"7680x4320 with 700 characters, wider than 16 bits hold", 7680, 4320, 700},
};

class RenderWide : public Render, public ::testing::WithParamInterface<Wide> {};

// A one-line quotation wider than the screen is broken between words at the
// screen's width, drawn from the left edge, and placed up and down by its
// broken lines' height: the frame is, pixel for pixel, its lines drawn one
// under the other from there, the last word as well as the first.
TEST_P(RenderWide, AQuotationWiderThanTheScreenIsBrokenBetweenWordsAtItsWidth) {
  const Wide& r = GetParam();
  const std::string text = r.characters == 0
                               ? "0. The only way to make sense out of change is to plunge into it, move with it, "
                                 "and join the dance."
                               : Words(r.characters);
  Screen(r.width, r.height);
  Quote(text);
  UINT seed = 1;
  while (!Visible(Expect(seed, text, r.width, r.height).colour)) ++seed;

  // The lines as the test breaks them: as many words as fit in the width.
  LOGFONT lf{};
  lf.lfHeight = HeightFor(r.width);
  std::strcpy(lf.lfFaceName, "Arial Bold");
  const HDC dc = GetDC(hwnd_);
  const HFONT font = CreateFontIndirect(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  const auto width = [&](const std::string& s) {
    return static_cast<int>(LOWORD(GetTextExtent(dc, s.c_str(), static_cast<INT>(s.size()))));
  };
  ASSERT_GT(static_cast<long>(text.size()) * width("e"), r.width) << "the text fits the screen";
  std::vector<std::string> lines;
  std::string line;
  for (size_t from = 0; from < text.size();) {
    const size_t to = std::min(text.find(' ', from), text.size());
    const std::string word = text.substr(from, to - from);
    if (line.empty()) line = word;
    else if (width(line + " " + word) > r.width) lines.push_back(std::exchange(line, word));
    else line += " " + word;
    from = to + 1;
  }
  lines.push_back(line);
  const int cell = HIWORD(GetTextExtent(dc, "x", 1));
  const int h = cell * static_cast<int>(lines.size());
  ASSERT_LT(h, r.height);

  win16::srand(seed);
  const int blue = win16::rand() % 256, green = win16::rand() % 256, red = win16::rand() % 256;
  const int top = win16::rand() % (r.height - h);  // no draw for the left edge: the text is as wide as the screen
  std::vector<INT> next;
  for (int i = 0; i < 3; ++i) next.push_back(win16::rand());

  std::vector<INT> after;
  const Frame f = Shoot(seed, &after);
  EXPECT_EQ(after, next) << "the draws are not colour, then the top alone";
  FillRect(dc, &screen_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkColor(dc, 0);
  SetTextColor(dc, static_cast<COLORREF>(red + green * 256 + blue * 65536));
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_LE(width(lines[i]), r.width);
    TextOut(dc, 0, static_cast<INT>(top + static_cast<int>(i) * cell), lines[i].c_str(),
            static_cast<INT>(lines[i].size()));
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(hwnd_, dc);
  const Frame want = Capture(hwnd_);
  const pixels::Box lit = pixels::LitBox(f);
  EXPECT_TRUE(f.pixels == want.pixels) << lines.size() << " lines from " << top << "; the frame's ink lies in "
                                       << lit.left << "," << lit.top << "-" << lit.right << "," << lit.bottom;
  EXPECT_GT(lines.size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Screens, RenderWide, ::testing::ValuesIn(kWides), ByName());

TEST_F(Render, AnAmpersandUnderlinesTheNextCharacter) {
  Screen(1024, 768);
  const UINT seed = 4;
  Quote("&Hello");
  const Expected em = Expect(seed, "&Hello", 1024, 768);
  const Frame marked = Shoot(seed);
  Quote("Hello");
  const Expected ep = Expect(seed, "Hello", 1024, 768);
  const Frame plain = Shoot(seed);
  ASSERT_TRUE(Visible(ep.colour));

  // Both drawn from their rectangles' corners: compare them there.
  const HDC dc = GetDC(0);
  LOGFONT lf{};
  lf.lfHeight = -23;
  std::strcpy(lf.lfFaceName, "Arial Bold");
  const HFONT font = CreateFontIndirect(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  const int hWidth = LOWORD(GetTextExtent(dc, "H", 1));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(0, dc);

  int added = 0;
  for (int y = 0; y < ep.lineHeight; ++y) {
    for (int x = 0; x < ep.rect.right - ep.rect.left; ++x) {
      const uint32_t a = marked.At(em.rect.left + x, em.rect.top + y);
      const uint32_t b = plain.At(ep.rect.left + x, ep.rect.top + y);
      if (a == b) continue;
      ++added;
      EXPECT_LT(x, hWidth) << "only the 'H' is underlined";
      EXPECT_GE(y, tm.tmAscent) << "below the baseline";
    }
  }
  EXPECT_GE(added, hWidth - 2);
}

TEST_F(Render, AFullHdFrameCanBeDumpedAsPng) {
  Screen(1920, 1080);
  Quote("The only way to make sense out of change\nis to plunge into it, move with it,\nand join the dance.");
  UINT seed = 1;
  while (!Visible(Expect(seed, szQuote, 1920, 1080).colour)) ++seed;
  const Frame f = Shoot(seed);
  ASSERT_GT(pixels::CountLit(f, 0, 0, f.width, f.height), 1000);
  char dir[] = "/tmp/marvisto-render-XXXXXX";  // a folder of this run's own
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/frame.png";
  ASSERT_TRUE(win16::testing::WritePng(hwnd_, path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  const std::vector<uint32_t> read = png_read::DecodeStoredPng(bytes, &w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_TRUE(read == f.pixels) << "the PNG does not hold the frame";
  std::filesystem::remove_all(dir);
}

}  // namespace
