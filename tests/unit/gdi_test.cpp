// Drawing contexts, objects, fills, lines, fonts, text and the PNG writer,
// on the headless framebuffer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/font_match.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/png.h"
#include "platform/gdi/text_layout.h"
#include "platform/testing.h"
#include "platform/win16.h"
#include "tests/unit/pixels.h"
#include "tests/unit/png_read.h"
#include "tests/table.h"

namespace {

using win16::testing::Capture;
using win16::testing::Frame;

// Captured pixels compare as 0xRRGGBB, while a COLORREF holds red in its low byte. White reads the
// same either way, so this one constant serves; other colours need their bytes turned round.
constexpr uint32_t kWhite = 0xFFFFFF;

// Everything not set here stays zero, so width, italic, underline and family are "don't care"
// until a test fills them in. The copy stops one byte short of the array, so a face name that is
// too long is cut but still ends in a NUL.
LOGFONT MakeLogFont(const char* face, INT height, INT weight = 0) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

// Holds one window, one context on it and the objects to delete afterwards. Draw, Clear, Width and
// Metrics all work on hdc_, so a test calls Open, or sets hwnd_ and hdc_ itself, before using
// them. Tests that need several windows or contexts keep those in locals and release the contexts
// themselves.
class Gdi : public ::testing::Test {
 protected:
  // Window() creates its windows from this class, so a refused registration ends the test here,
  // before its body runs.
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GdiTest";
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  // The context goes first because DeleteObject refuses an object that is still selected.
  // Releasing the context lets go of whatever the test selected, such as the font from Open, and
  // the deletions can then succeed.
  void TearDown() override {
    if (hdc_) ReleaseDC(hwnd_, hdc_);
    for (HGDIOBJ o : made_) DeleteObject(o);
  }

  // The default is a popup without a border, so w and h are also the size of the client area that
  // Capture returns. For a WS_CHILD window, x and y count from the parent's client corner.
  HWND Window(INT w, INT h, DWORD style = WS_POPUP, HWND parent = 0, INT x = 0, INT y = 0) {
    return CreateWindowEx(0, "GdiTest", "", style, x, y, w, h, parent, 0, 0, nullptr);
  }
  // A popup and a context on it with `face` selected, white text, transparent.
  HDC Open(INT w, INT h, const char* face = "Arial", INT height = -20) {
    // The window and context are stored in the fixture, which hands the context back at teardown.
    // A test that calls Open therefore must not release hdc_ itself.
    hwnd_ = Window(w, h);
    hdc_ = GetDC(hwnd_);
    // A null face leaves the context's default font selected, for tests that draw lines and
    // rectangles and no text.
    if (face) SelectObject(hdc_, Font(face, height));
    // A new context writes in black and a new window is black, so without this the text could not
    // be told from the ground.
    SetTextColor(hdc_, RGB(255, 255, 255));
    SetBkMode(hdc_, TRANSPARENT);
    return hdc_;
  }
  // Hands the object to TearDown for deletion and returns it, so a create call can be wrapped in
  // place. An object a test deletes itself should not go through here.
  HGDIOBJ Keep(HGDIOBJ o) {
    made_.push_back(o);
    return o;
  }
  HFONT Font(const char* face, INT height) {
    const LOGFONT lf = MakeLogFont(face, height);
    return static_cast<HFONT>(Keep(CreateFontIndirect(&lf)));
  }
  // The far edges are the largest 16-bit INT, and FillRect clips to the window, so one rectangle
  // covers a window of whatever size. Black matters: the pixel helpers count a nonzero pixel as
  // lit.
  void Clear() {
    RECT all{0, 0, 32767, 32767};
    FillRect(hdc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Takes the rectangle by value because DrawText wants a pointer it may write through; callers
  // can pass a const RECT or a braced list. The surface is cleared first, so the frame shows this
  // text alone. The length -1 makes DrawText read up to the NUL.
  Frame Draw(const char* text, UINT format, RECT rect) {
    Clear();
    DrawText(hdc_, text, -1, &rect, format);
    return Capture(hwnd_);
  }
  // GetTextExtent packs the width in the low word and the height in the high word. The answer
  // depends on the font selected at the time, so a width taken before a SelectObject does not hold
  // after it.
  int Width(const char* text) { return LOWORD(GetTextExtent(hdc_, text, static_cast<INT>(std::strlen(text)))); }
  TEXTMETRIC Metrics() {
    TEXTMETRIC tm{};
    GetTextMetrics(hdc_, &tm);
    return tm;
  }

  HWND hwnd_ = 0;
  HDC hdc_ = 0;
  std::vector<HGDIOBJ> made_;
};

// ---- MulDiv ----

TEST(MulDiv, RoundsToNearestWithAThirtyTwoBitIntermediate) {
  // Each row is a * b / c, rounded to the nearest whole number: 17 * 96 / 72 is 22.67 and gives
  // 23, and 7 * -1 / 2 is -3.5 and gives -4. The product may exceed 16 bits but the result may
  // not: 300 * 300 / 2 is 45000, past 32767, and gives -1. That error value is also a proper
  // result, as for -1 * 1 / 2, so a caller can't tell the two apart by the value alone.
  struct Row {
    INT a, b, c, result;
  } rows[] = {
      {10, 96, 72, 13},   {13, 96, 72, 17},    {17, 96, 72, 23},    {0, 96, 72, 0},
      {1, 1, 2, 1},       {3, 1, 2, 2},        {-1, 1, 2, -1},      {-3, 1, 2, -2},   // halves away from zero
      {7, -1, 2, -4},     {7, 1, -2, -4},      {-7, -1, 2, 4},
      {4, 1, 3, 1},       {5, 1, 3, 2},        {300, 300, 3, 30000},  // 90000 only fits in 32 bits
      {-32768, 1, 1, -32768}, {32767, 1, 1, 32767},
      {1, 1, 0, -1},      {0, 0, 0, -1},                             // division by zero
      {300, 300, 2, -1},  {32767, 2, 1, -1},   {-32768, 2, 1, -1},  // the result does not fit
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.result) << r.a << "*" << r.b << "/" << r.c;
}

// ---- Contexts and objects ----

TEST_F(Gdi, ContextsAreCountedAndReleasedOnlyByTheirWindow) {
  const HWND a = Window(10, 10);
  const HWND b = Window(10, 10);
  // Starts from a count of zero, so a context left unreleased by an earlier test in the same
  // process would show up here.
  EXPECT_EQ(win16::testing::LiveDCs(), 0);
  const HDC dcA = GetDC(a);
  const HDC dcB = GetDC(b);
  ASSERT_NE(dcA, 0);
  ASSERT_NE(dcB, 0);
  EXPECT_NE(dcA, dcB);
  EXPECT_EQ(win16::testing::LiveDCs(), 2);
  // The refusal must also leave the context alive. The next line proves it by releasing the same
  // handle through its own window.
  EXPECT_EQ(ReleaseDC(b, dcA), 0);  // not its window
  EXPECT_EQ(ReleaseDC(a, dcA), 1);
  EXPECT_EQ(ReleaseDC(a, dcA), 0);  // already released
  EXPECT_EQ(ReleaseDC(b, dcB), 1);
  EXPECT_EQ(win16::testing::LiveDCs(), 0);
  EXPECT_EQ(GetDC(0x7777), 0);  // no such window
}

// Each setter is called twice where possible: the first call returns the default, and the second
// returns what the first one stored. A setter that returned the old value but dropped the new one
// would fail on the second call.
TEST_F(Gdi, ContextDefaultsAndSettersReturnThePreviousValue) {
  const HWND w = Window(10, 10);
  const HDC dc = GetDC(w);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, 0), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(dc, RGB(9, 9, 9)), 0u);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);  // no such mode: refused, mode kept
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  // The failure value 0 is also the colour black, so it does not by itself tell a bad context from
  // one whose text was black.
  EXPECT_EQ(SetTextColor(0x1234, 0), 0u);  // no such context
  ReleaseDC(w, dc);
}

TEST_F(Gdi, SelectObjectSwapsByKindAndDeleteObjectRefusesWhatIsSelected) {
  const HWND w = Window(10, 10);
  const HDC dc = GetDC(w);
  const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  const LOGFONT lf = MakeLogFont("Arial", -12);
  const HFONT font = CreateFontIndirect(&lf);
  // Counts the three objects created above. The stock objects and the context itself are not part
  // of the number, which is why it can return to zero at the end.
  EXPECT_EQ(win16::testing::LiveGdiObjects(), 3);
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectObject(dc, 0x4321), 0);  // no such object
  EXPECT_EQ(SelectObject(dc, dc), 0);      // a context is no object
  EXPECT_EQ(DeleteObject(brush), FALSE);   // still selected
  // Choosing another brush is what frees the first one: SelectObject hands it back, and from then
  // on DeleteObject accepts it.
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(DeleteObject(brush), TRUE);
  EXPECT_EQ(DeleteObject(brush), FALSE);  // gone
  EXPECT_EQ(DeleteObject(GetStockObject(BLACK_BRUSH)), TRUE);  // stock: harmless, and it stays
  const RECT all{0, 0, 10, 10};
  // Paints white before black because a new window is black already. Without the white step, the
  // pixel check below would pass even if the deleted stock brush no longer painted.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(Capture(w).At(5, 5), 0u);
  // The pen and the font are still selected here, and their deletion below relies on the release
  // having let go of them.
  ReleaseDC(w, dc);
  // Released, the context holds nothing any more.
  EXPECT_EQ(DeleteObject(pen), TRUE);
  EXPECT_EQ(DeleteObject(font), TRUE);
  EXPECT_EQ(win16::testing::LiveGdiObjects(), 0);
  EXPECT_EQ(GetStockObject(9), 0);  // no stock object has that index
  EXPECT_EQ(GetStockObject(-1), 0);
}

// ---- Surfaces and fills ----

TEST_F(Gdi, NewWindowsAreBlackAndFillRectIsClippedToTheWindow) {
  const HWND w = Window(100, 80);
  Frame f = Capture(w);
  ASSERT_EQ(f.width, 100);
  ASSERT_EQ(f.height, 80);
  EXPECT_TRUE(pixels::LitBox(f).Empty());

  const HDC dc = GetDC(w);
  // Starts ten pixels outside the window on the left and at the top. What remains after clipping
  // is 0 to 20 across and 0 to 30 down, 600 pixels.
  const RECT r{-10, -10, 20, 30};
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  ReleaseDC(w, dc);
  f = Capture(w);
  const pixels::Box lit = pixels::LitBox(f);
  EXPECT_EQ(lit.left, 0);
  EXPECT_EQ(lit.top, 0);
  EXPECT_EQ(lit.right, 20);  // right and bottom edges excluded
  EXPECT_EQ(lit.bottom, 30);
  // The box alone would also fit a mere outline. A count equal to the area shows that the fill is
  // solid.
  EXPECT_EQ(pixels::CountLit(f, 0, 0, 100, 80), 20 * 30);
  EXPECT_EQ(f.At(19, 29), kWhite);
}

TEST_F(Gdi, BrushesPaintTheirColour) {
  const HWND w = Window(4, 4);
  const HDC dc = GetDC(w);
  const RECT r{0, 0, 4, 4};
  struct Row {
    HBRUSH brush;
    uint32_t xrgb;
  } rows[] = {
      {static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0xFFFFFF},
      {static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), 0xC0C0C0},
      {static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), 0x808080},
      {static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), 0x404040},
      {static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0x000000},
      {static_cast<HBRUSH>(Keep(CreateSolidBrush(RGB(0x11, 0x22, 0x33)))), 0x112233},  // COLORREF is BGR
  };
  // Each colour differs from the one before it, starting with white on a black window, so a fill
  // that did nothing would be caught in whichever row it happened.
  for (const Row& row : rows) {
    FillRect(dc, &r, row.brush);
    EXPECT_EQ(Capture(w).At(2, 2), row.xrgb);
  }
  // The null brush paints nothing, and a bad brush is refused.
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
  // Still the colour of the last row in the table. A new row added at the end of it has to change
  // this value too.
  EXPECT_EQ(Capture(w).At(2, 2), 0x112233u);
  EXPECT_EQ(FillRect(dc, &r, 0x5555), 0);
  ReleaseDC(w, dc);
}

TEST_F(Gdi, ChildrenDrawIntoTheirTopLevelSurfaceClippedToEachAncestor) {
  const HWND top = Window(100, 80);
  const HWND child = Window(30, 20, WS_CHILD, top, 10, 10);
  // In the top window's coordinates the child covers (10, 10) to (40, 30). The grandchild starts
  // at 10 + 20, 10 + 5, which is (30, 15), and its 50 by 50 would reach (80, 65). The child cuts
  // it off at (40, 30), so its last visible pixel is (39, 29).
  const HWND grandchild = Window(50, 50, WS_CHILD, child, 20, 5);  // runs out of its parent
  // Larger than the windows in every direction, so the edges seen in the frame come from clipping
  // and not from the rectangle.
  const RECT all{-100, -100, 1000, 1000};

  HDC dc = GetDC(child);
  FillRect(dc, &all, static_cast<HBRUSH>(Keep(CreateSolidBrush(RGB(1, 2, 3)))));
  ReleaseDC(child, dc);
  Frame f = Capture(top);
  pixels::Box lit = pixels::LitBox(f);
  EXPECT_EQ(lit.left, 10);
  EXPECT_EQ(lit.top, 10);
  EXPECT_EQ(lit.right, 40);
  EXPECT_EQ(lit.bottom, 30);
  EXPECT_EQ(f.At(10, 10), 0x010203u);
  EXPECT_EQ(win16::testing::Pixel(child, 0, 0), 0x010203u);  // the child's own coordinates

  dc = GetDC(grandchild);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(grandchild, dc);
  f = Capture(top);
  EXPECT_EQ(f.At(30, 15), kWhite);     // the grandchild's (0, 0)
  EXPECT_EQ(f.At(39, 29), kWhite);     // the child's last pixel
  EXPECT_EQ(f.At(40, 15), 0u);         // past the child: clipped
  EXPECT_EQ(f.At(30, 30), 0u);
  EXPECT_EQ(f.At(29, 15), 0x010203u);  // left of the grandchild
}

// Paints the pixel (0, 0) twice, white through the client context and then grey through the window
// context. If both contexts began at the same corner, the grey would cover the white that is read
// back at the end.
TEST_F(Gdi, ClientContextsStartInsideTheFrameAndWindowContextsDoNot) {
  const HWND w = Window(40, 30, WS_POPUP | WS_BORDER);
  RECT client{};
  GetClientRect(w, &client);
  ASSERT_LT(client.right, 40);  // the border takes room
  const RECT dot{0, 0, 1, 1};

  HDC dc = GetDC(w);
  FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(w, dc);
  dc = GetWindowDC(w);
  FillRect(dc, &dot, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  ReleaseDC(w, dc);
  // The window's (0, 0) is on the border, outside the client area.
  EXPECT_EQ(win16::testing::Pixel(w, 0, 0), kWhite);
  // Capture returns the client area without the border, so its width is less than the 40 the
  // window was created with.
  EXPECT_EQ(Capture(w).width, client.right);
}

// A context for window 0 has a font to measure with but no surface of a window behind it. FillRect
// still reports success, so code that draws through it sees no error. It is released with the same
// 0 it was obtained with.
TEST_F(Gdi, ScreenContextMeasuresButDrawsNowhere) {
  const HDC dc = GetDC(0);
  ASSERT_NE(dc, 0);
  EXPECT_GT(LOWORD(GetTextExtent(dc, "abc", 3)), 0);
  const RECT r{0, 0, 10, 10};
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
}

// ---- Lines and rectangles ----

TEST_F(Gdi, LinesLeaveOutTheirEndPoint) {
  Open(20, 20, nullptr);
  SelectObject(hdc_, GetStockObject(WHITE_PEN));
  // MoveTo returns the previous position, with x in the low word and y in the high word. A fresh
  // context starts at (0, 0).
  EXPECT_EQ(MoveTo(hdc_, 0, 2), static_cast<DWORD>(MAKELONG(0, 0)));
  LineTo(hdc_, 5, 2);
  EXPECT_EQ(MoveTo(hdc_, 0, 10), static_cast<DWORD>(MAKELONG(5, 2)));  // the pen stayed at the end
  LineTo(hdc_, 4, 14);
  Frame f = Capture(hwnd_);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(f.At(x, 2), kWhite) << x;
  EXPECT_EQ(f.At(5, 2), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.At(i, 10 + i), kWhite) << i;
  EXPECT_EQ(f.At(4, 14), 0u);
  // Five pixels from the level line and four from the diagonal. The total shows that nothing was
  // painted beside them.
  EXPECT_EQ(pixels::CountLit(f, 0, 0, 20, 20), 9);

  // Dotted: three on, three off.
  Clear();
  SelectObject(hdc_, Keep(CreatePen(PS_DOT, 1, RGB(255, 255, 255))));
  MoveTo(hdc_, 0, 0);
  // Twelve pixels take in two full periods of the pattern, so the test also sees that it repeats
  // and that it starts with the pen down.
  LineTo(hdc_, 12, 0);
  f = Capture(hwnd_);
  const int expected[12] = {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(f.At(x, 0) != 0, expected[x] != 0) << x;
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
}

TEST_F(Gdi, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Open(30, 30, nullptr);
  SelectObject(hdc_, GetStockObject(WHITE_PEN));
  SelectObject(hdc_, GetStockObject(GRAY_BRUSH));
  // The right and bottom coordinates are excluded, so the outline runs from (10, 10) to (19, 15)
  // and the brush fills (11, 11) to (18, 14). The checks below take the corners of both areas and
  // the first pixels outside.
  Rectangle(hdc_, 10, 10, 20, 16);
  Frame f = Capture(hwnd_);
  EXPECT_EQ(f.At(10, 10), kWhite);
  EXPECT_EQ(f.At(19, 15), kWhite);
  EXPECT_EQ(f.At(15, 10), kWhite);
  EXPECT_EQ(f.At(10, 13), kWhite);
  EXPECT_EQ(f.At(11, 11), 0x808080u);
  EXPECT_EQ(f.At(18, 14), 0x808080u);
  EXPECT_EQ(f.At(20, 10), 0u);
  EXPECT_EQ(f.At(10, 16), 0u);
  const pixels::Box lit = pixels::LitBox(f);
  EXPECT_EQ(lit.left, 10);
  EXPECT_EQ(lit.right, 20);
  EXPECT_EQ(lit.top, 10);
  EXPECT_EQ(lit.bottom, 16);

  // FrameRect: the border alone, in the brush.
  Clear();
  const RECT r{2, 2, 8, 6};
  FrameRect(hdc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  f = Capture(hwnd_);
  // The rectangle is 6 wide and 4 high: two full rows of 6, plus the two side columns in the 2
  // rows between them, 16 pixels in all.
  EXPECT_EQ(pixels::CountLit(f, 0, 0, 30, 30), 2 * 6 + 2 * 2);
  EXPECT_EQ(f.At(4, 4), 0u);

  // With no pen, the brush fills a pixel short of the right and bottom edges.
  Clear();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
  // Columns 3 to 7 and rows 4 to 6 are painted. The box gives its right and bottom as the first
  // pixel outside, hence 8 and 7, each one less than the arguments.
  Rectangle(hdc_, 3, 4, 9, 8);
  const pixels::Box filled = pixels::LitBox(Capture(hwnd_));
  EXPECT_EQ(filled.left, 3);
  EXPECT_EQ(filled.top, 4);
  EXPECT_EQ(filled.right, 8);
  EXPECT_EQ(filled.bottom, 7);
  SelectObject(hdc_, GetStockObject(BLACK_PEN));
}

// ---- The font mapper ----

TEST(FontMapper, ReadsStyleWordsFromTheFaceName) {
  // `family` is what remains of the face name once style words and outer blanks are taken off. A
  // bold in the name outranks the weight field, a weight of 0 becomes 400, and another weight is
  // kept as given. Italic may come from the name or from the field.
  struct Row {
    const char* face;
    INT weight;
    BYTE italic;
    const char* family;
    int wantWeight;
    bool wantItalic;
  } rows[] = {
      {"Arial Bold", 0, 0, "Arial", 700, false},
      {"Arial Bold", 400, 0, "Arial", 700, false},  // the name picks the bold face
      {"Arial", 0, 0, "Arial", 400, false},         // weight 0: normal
      {"Arial", 700, 0, "Arial", 700, false},
      {"Arial Bold Italic", 0, 0, "Arial", 700, true},
      {"Times New Roman", 0, 1, "Times New Roman", 400, true},
      {" MS Sans Serif ", 0, 0, "MS Sans Serif", 400, false},
      {"Helv", 300, 0, "Helv", 300, false},
  };
  for (const Row& r : rows) {
    LOGFONT lf = MakeLogFont(r.face, -10, r.weight);
    lf.lfItalic = r.italic;
    const win16::gdi::fonts::Request q = win16::gdi::fonts::ReadRequest(lf);
    EXPECT_EQ(q.family, r.family) << r.face;
    EXPECT_EQ(q.weight, r.wantWeight) << r.face;
    EXPECT_EQ(q.italic, r.wantItalic) << r.face;
  }
}

// Leaves out the folder, so the tests don't depend on where the fonts are installed. For a path
// with no slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A known substitute, such as Liberation Sans for Helv, does not count as a fallback; the flag is
// for names the mapper does not know. An unknown name still keeps its weight, and the family bits
// decide between sans and serif.
TEST(FontMapper, PlatformFacesMapToTheirSubstitutesAndMissingFacesFallBack) {
  struct Row {
    const char* face;
    INT weight;
    BYTE pitchAndFamily;
    const char* file;
    const char* family;
    bool fallback;
  } rows[] = {
      {"Arial Bold", 0, 0, "LiberationSans-Bold.ttf", "Liberation Sans", false},
      {"Arial", 700, 0, "LiberationSans-Bold.ttf", "Liberation Sans", false},
      {"Arial", 0, 0, "LiberationSans-Regular.ttf", "Liberation Sans", false},
      {"Helv", 0, 0, "LiberationSans-Regular.ttf", "Liberation Sans", false},
      {"MS Sans Serif", 0, 0, "LiberationSans-Regular.ttf", "Liberation Sans", false},
      {"Qwzx Nonesuch", 0, 0, "LiberationSans-Regular.ttf", "Liberation Sans", true},
      {"Qwzx Nonesuch Bold", 0, 0, "LiberationSans-Bold.ttf", "Liberation Sans", true},  // same weight
      {"Qwzx Nonesuch", 0, FF_ROMAN, "LiberationSerif-Regular.ttf", "Liberation Serif", true},
      {"", 0, 0, "LiberationSans-Regular.ttf", "Liberation Sans", false},  // no name: the default sans
  };
  for (const Row& r : rows) {
    LOGFONT lf = MakeLogFont(r.face, -10, r.weight);
    lf.lfPitchAndFamily = r.pitchAndFamily;
    const win16::gdi::fonts::Choice& c = win16::gdi::fonts::Choose(win16::gdi::fonts::ReadRequest(lf));
    EXPECT_EQ(FileName(c.file), r.file) << r.face;
    EXPECT_EQ(c.family, r.family) << r.face;
    EXPECT_EQ(c.fallback, r.fallback) << r.face;
  }
}

TEST(FontMapper, HeightsFollowThePlatformsRules) {
  // Negative: the em; positive: the cell; 0: the dialog font's cell.
  const auto em20 = win16::gdi::fonts::Realize(MakeLogFont("Arial", -20));
  EXPECT_EQ(em20->EmPixels(), 20);
  // The cell is ascent plus descent. It is taller than the em, and the difference is the internal
  // leading: a cell of 23 for an em of 20 leaves 3.
  const TEXTMETRIC& tm = em20->Metrics();
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  // A positive height limits the whole cell, so the mapper has to search for the em. For Arial at
  // 13 it is 11, as the table in the FontFace tests shows. Asking next for that em plus one, as a
  // negative height, must give a cell above the limit, or the search stopped too early.
  for (INT cell : {INT{13}, INT{24}, INT{30}, INT{57}}) {
    const auto f = win16::gdi::fonts::Realize(MakeLogFont("Arial", cell));
    EXPECT_LE(f->Metrics().tmHeight, cell);
    // The largest em that fits: one pixel more to the em would not.
    const auto bigger = win16::gdi::fonts::Realize(MakeLogFont("Arial", static_cast<INT>(-(f->EmPixels() + 1))));
    EXPECT_GT(bigger->Metrics().tmHeight, cell);
  }
  const auto byDefault = win16::gdi::fonts::Realize(MakeLogFont("MS Sans Serif", 0));
  EXPECT_LE(byDefault->Metrics().tmHeight, 13);  // the dialog font's cell
  EXPECT_GE(byDefault->Metrics().tmHeight, 12);

  // Realizing the same font again hands back the cached one.
  EXPECT_EQ(win16::gdi::fonts::Realize(MakeLogFont("Arial", -20)), em20);
  // Takes the bold word through the whole path, from the face name through the chosen file to the
  // metrics of the realized font.
  EXPECT_EQ(win16::gdi::fonts::Realize(MakeLogFont("Arial Bold", -23))->Metrics().tmWeight, 700);
}

// lfWidth asks for an average character width. At this size the natural average is 12, so the test
// asks for 24 and allows one pixel for rounding. The height must not follow the width.
TEST(FontMapper, WidthStretchesTheFace) {
  const auto natural = win16::gdi::fonts::Realize(MakeLogFont("Arial", -20));
  LOGFONT wide = MakeLogFont("Arial", -20);
  wide.lfWidth = static_cast<INT>(natural->Metrics().tmAveCharWidth * 2);
  const auto stretched = win16::gdi::fonts::Realize(wide);
  EXPECT_NEAR(stretched->Metrics().tmAveCharWidth, wide.lfWidth, 1);
  EXPECT_EQ(stretched->Metrics().tmHeight, natural->Metrics().tmHeight);
}

// ---- Faces: cells, rules and glyphs from the font files ----

TEST(FontFace, SubstituteFacesKeepTheirCellsRulesAndGlyphs) {
  // As this layer has drawn them from the first: Liberation 2, hinted.
  struct Box {
    // Positions are in cell coordinates: left from the pen, top from the top of the cell. For
    // Arial at -20, 'A' has its top at 5 and is 14 high, so it ends at 19, the ascent, and stands
    // on the baseline. The 'g' runs from 8 for 15 rows, down to the end of the 23-pixel cell.
    uint8_t ch;
    int left, top, width, height;
  };
  // The em, the cell and the ascent come first, then the spacing, then each rule as its top row
  // and thickness. The numbers belong to these font files and their hinting, so another version of
  // the fonts may move them by a pixel. A glyph may start left of the pen, as the italic 'A' does
  // at -3.
  struct Row {
    const char* face;
    INT height;
    BYTE italic;
    int em, cell, ascent, externalLeading, average, widest;
    win16::gdi::fonts::Rule underline, strike;
    Box glyphs[3];
  } rows[] = {
      {"Arial", -20, 0, 20, 23, 19, 0, 12, 20, {20, 1}, {11, 1}, {{'A', 0, 5, 14, 14}, {'g', 0, 8, 10, 15}, {'l', 1, 4, 3, 15}}},
      {"Arial", 13, 0, 11, 13, 10, 0, 6, 11, {10, 1}, {6, 1}, {{'A', 0, 2, 8, 8}, {'g', 0, 4, 6, 8}, {'l', 0, 2, 2, 8}}},
      {"Arial", -100, 0, 100, 112, 91, 3, 58, 102, {97, 7}, {56, 7},
       {{'A', 0, 22, 67, 69}, {'g', 4, 37, 46, 75}, {'l', 6, 19, 10, 72}}},
      {"Times New Roman Bold", -30, 0, 30, 34, 27, 1, 18, 30, {28, 2}, {17, 2},
       {{'A', 0, 7, 22, 20}, {'g', 0, 11, 15, 22}, {'l', 0, 6, 8, 21}}},
      {"Times New Roman", 57, 1, 51, 57, 46, 2, 28, 51, {50, 2}, {28, 2},
       {{'A', -3, 12, 35, 34}, {'g', 0, 22, 24, 35}, {'l', 2, 11, 12, 35}}},
      {"Courier New", -16, 0, 16, 19, 14, 0, 10, 10, {17, 1}, {9, 1}, {{'A', 0, 3, 10, 11}, {'g', 1, 5, 8, 12}, {'l', 2, 2, 7, 12}}},
  };
  for (const Row& r : rows) {
    LOGFONT lf = MakeLogFont(r.face, r.height);
    lf.lfItalic = r.italic;
    const auto f = win16::gdi::fonts::Realize(lf);
    const TEXTMETRIC& tm = f->Metrics();
    // Added to each message, since a bare pair of differing numbers would not tell which row of
    // the table failed.
    const std::string at = std::string(r.face) + " " + std::to_string(r.height);
    EXPECT_EQ(f->EmPixels(), r.em) << at;
    EXPECT_EQ(tm.tmHeight, r.cell) << at;
    EXPECT_EQ(tm.tmAscent, r.ascent) << at;
    EXPECT_EQ(tm.tmExternalLeading, r.externalLeading) << at;
    EXPECT_EQ(tm.tmAveCharWidth, r.average) << at;
    EXPECT_EQ(tm.tmMaxCharWidth, r.widest) << at;
    EXPECT_EQ(f->UnderlineRule().top, r.underline.top) << at;
    EXPECT_EQ(f->UnderlineRule().thickness, r.underline.thickness) << at;
    EXPECT_EQ(f->StrikeRule().top, r.strike.top) << at;
    EXPECT_EQ(f->StrikeRule().thickness, r.strike.thickness) << at;
    for (const Box& b : r.glyphs) {
      const win16::gdi::fonts::Glyph& g = f->GlyphOf(b.ch);
      EXPECT_EQ(g.left, b.left) << at << " " << b.ch;
      EXPECT_EQ(g.top, b.top) << at << " " << b.ch;
      EXPECT_EQ(g.width, b.width) << at << " " << b.ch;
      EXPECT_EQ(g.height, b.height) << at << " " << b.ch;
    }
  }
  // Liberation Mono is fixed pitch, and says so the platform's way (the bit clear).
  EXPECT_EQ(win16::gdi::fonts::Realize(MakeLogFont("Courier New", -16))->Metrics().tmPitchAndFamily & 0x01, 0);
  EXPECT_EQ(win16::gdi::fonts::Realize(MakeLogFont("Arial", -16))->Metrics().tmPitchAndFamily & 0x01, 1);
}

TEST(FontFace, NulDrawsNothingAndTheSoftHyphenIsAHyphen) {
  const auto f = win16::gdi::fonts::Realize(MakeLogFont("Arial", -20));
  EXPECT_EQ(f->GlyphOf(0).width, 0);
  const win16::gdi::fonts::Glyph& hyphen = f->GlyphOf('-');
  const win16::gdi::fonts::Glyph& soft = f->GlyphOf(0xAD);
  // Makes sure there is a real hyphen to compare with. Two empty glyphs would otherwise agree and
  // prove nothing.
  ASSERT_GT(hyphen.width, 0);
  EXPECT_EQ(soft.left, hyphen.left);
  EXPECT_EQ(soft.top, hyphen.top);
  EXPECT_EQ(soft.coverage, hyphen.coverage);
  EXPECT_EQ(f->Advance(0xAD), f->Advance('-'));
}

// The coverage of `g` at (x, y) in cell coordinates; 0 outside its ink.
int CoverageAt(const win16::gdi::fonts::Glyph& g, int x, int y) {
  if (x < g.left || y < g.top || x >= g.left + g.width || y >= g.top + g.height) return 0;
  // Coverage is stored row by row, `width` bytes to a row with no padding. In a glyph with left 0,
  // top 5 and width 14, the point (2, 7) is at 2 * 14 + 2, which is 30. The test above keeps x and
  // y inside the box, so the index is in range.
  return g.coverage[static_cast<size_t>((y - g.top) * g.width + (x - g.left))];
}

// Where a row's ink weighs in, from the pen.
double InkCentre(const win16::gdi::fonts::Glyph& g, int y) {
  double sum = 0, weighted = 0;
  for (int x = g.left; x < g.left + g.width; ++x) {
    sum += CoverageAt(g, x, y);
    // The half puts the weight at the middle of the pixel. Equal ink in columns 3 and 4 gives (3.5
    // + 4.5) / 2, which is 4, the line between them.
    weighted += CoverageAt(g, x, y) * (x + 0.5);
  }
  // A row without ink has no centre. Returning 0 avoids the division by zero, but it looks like a
  // real position, so callers should pick rows that have ink.
  return sum > 0 ? weighted / sum : 0;
}

TEST(FontFace, MadeUpBoldSmearsRightAndMadeUpItalicLeans) {
  using win16::gdi::fonts::Face;
  const win16::gdi::fonts::Choice& regular =
      win16::gdi::fonts::Choose(win16::gdi::fonts::ReadRequest(MakeLogFont("Arial", -30)));
  // Opens a Face directly on the regular file, because asking the mapper for bold would bring the
  // real bold file instead. Each call has a Face of its own, so the made-up style of one does not
  // reach the others. The lambda returns a value and can't use ASSERT, so it guards against null
  // itself and the caller asserts afterwards.
  auto open = [&](bool bold, bool italic) {
    std::unique_ptr<Face> face = Face::Open(regular.file, regular.index);
    EXPECT_TRUE(face && face->SetSize(30, 72));
    if (face) face->SetSynthetic(bold, italic);
    return face;
  };
  const auto plain = open(false, false), bold = open(true, false), italic = open(false, true);
  ASSERT_TRUE(plain && bold && italic);
  constexpr int kSmear = 3;  // a tenth of the em
  for (uint32_t c : {'l', 'H', 'o', 'W'}) {
    const std::string at(1, static_cast<char>(c));
    // The pen moves on by the smear as well, or the next character would run into the added ink.
    // The plain advance is dereferenced to get a number to add to; the line below compares both
    // advances as they come.
    EXPECT_EQ(bold->Advance(c), *plain->Advance(c) + kSmear) << at;
    EXPECT_EQ(italic->Advance(c), plain->Advance(c)) << at;  // leaning moves no pen
    // Draw returns the glyphs by value, so they can be held side by side here and compared box by
    // box and pixel by pixel.
    const win16::gdi::fonts::Glyph p = plain->Draw(c), b = bold->Draw(c);
    EXPECT_EQ(b.left, p.left) << at;
    EXPECT_EQ(b.top, p.top) << at;
    EXPECT_EQ(b.height, p.height) << at;
    EXPECT_EQ(b.width, p.width + kSmear) << at;
    // Smearing only adds ink.
    for (int y = p.top; y < p.top + p.height; ++y) {
      for (int x = p.left; x < p.left + p.width; ++x) ASSERT_GE(CoverageAt(b, x, y), CoverageAt(p, x, y)) << at;
    }
  }
  // An 'l' leans right by a fifth of its height from its foot to its top,
  // and stands where it stood at the baseline.
  const win16::gdi::fonts::Glyph upright = plain->Draw('l'), leaning = italic->Draw('l');
  const int baseline = plain->Cell().ascent;
  const int top = upright.top, foot = upright.top + upright.height - 1;
  // The lean is measured as the shift of the ink's centre between the top row and the foot row. An
  // 'l' of 21 rows has foot - top = 20 and should shift by 0.2126 * 20, about 4.25 pixels. One
  // pixel either way is allowed for rounding and soft edges.
  EXPECT_NEAR(InkCentre(leaning, top) - InkCentre(leaning, foot), 0.2126 * (foot - top), 1.0);
  // Row baseline - 1 is the last one above the baseline, where the foot of the letter stands. The
  // lean turns about that line, so the foot stays in place while the top moves right.
  EXPECT_NEAR(InkCentre(leaning, baseline - 1), InkCentre(upright, baseline - 1), 1.0);

  // A face that is bold and italic already is drawn as it is.
  const win16::gdi::fonts::Choice& both =
      win16::gdi::fonts::Choose(win16::gdi::fonts::ReadRequest(MakeLogFont("Arial Bold Italic", -30)));
  // Opens the same file twice and asks for the made-up styles on one of the two. Equal advances
  // and equal coverage show that they were not applied on top of the real ones.
  std::unique_ptr<Face> asItIs = Face::Open(both.file, both.index), madeUp = Face::Open(both.file, both.index);
  ASSERT_TRUE(asItIs && madeUp && asItIs->SetSize(30, 72) && madeUp->SetSize(30, 72));
  madeUp->SetSynthetic(true, true);
  EXPECT_EQ(madeUp->Advance('H'), asItIs->Advance('H'));
  EXPECT_EQ(madeUp->Draw('H').coverage, asItIs->Draw('H').coverage);
}

// ---- DrawText's layout, with advances of the test's own ----

std::string Texts(const std::vector<win16::gdi::text::Line>& lines) {
  std::string out;
  for (const auto& l : lines) {
    // Compares addresses to tell whether this is the first line, so the bar goes between lines and
    // not before them. An empty line leaves two bars side by side, as in "a|b||c".
    if (&l != &lines.front()) out += '|';
    // Taking 0x20 off turns a lower-case letter into its capital, 'a' 0x61 into 'A' 0x41. This
    // works for lower-case letters, so the rows of the table mark those and no others.
    for (const auto& c : l.cells) out += c.underline ? static_cast<char>(c.ch - 0x20) : static_cast<char>(c.ch);
  }
  return out;
}

TEST(TextLayout, BreaksMarksAndTabs) {
  // With every character 10 wide, widths can be counted by eye: "ab cd" is 50, which fits a limit
  // of 50 and breaks at 49. No font is involved, so a failure here lies in the layout itself.
  const win16::gdi::text::Advance ten = [](uint8_t) { return 10; };
  // In "a\r\nb\n\rc" the CR LF pair ends one line, while LF followed by CR ends two and leaves an
  // empty line between them. A word wider than the limit stays whole and the break comes after it,
  // as in "abcdefgh|ij".
  struct Row {
    const char* text;
    int maxWidth;
    bool wordBreak, singleLine, prefixes, expandTabs;
    const char* lines;  // '|' between lines; an underlined letter in upper case
  } rows[] = {
      {"ab cd", 50, true, false, true, false, "ab cd"},
      {"ab cd", 49, true, false, true, false, "ab|cd"},
      {"ab   cd ef", 50, true, false, true, false, "ab|cd ef"},  // the spaces at the break go
      {"  ab cd", 40, true, false, true, false, "  ab|cd"},  // leading spaces stay
      {"abcdefgh ij", 30, true, false, true, false, "abcdefgh|ij"},
      {"ab cd", 10, false, false, true, false, "ab cd"},      // no DT_WORDBREAK: no breaks
      {"a\r\nb\n\rc", 100, false, false, true, false, "a|b||c"},
      {"a\nb", 100, false, true, true, false, "a\nb"},
      {"&ab&&c&", 100, false, false, true, false, "Ab&c"},
      {"&ab", 100, false, false, false, false, "&ab"},
      {"&\nb", 100, false, false, true, false, "|b"},  // a mark does not cross a line end
  };
  for (const Row& r : rows) {
    win16::gdi::text::LayoutOptions o;
    o.maxWidth = r.maxWidth;
    o.wordBreak = r.wordBreak;
    o.singleLine = r.singleLine;
    o.prefixes = r.prefixes;
    o.expandTabs = r.expandTabs;
    const auto lines = win16::gdi::text::Layout(r.text, static_cast<int>(std::strlen(r.text)), o, ten);
    EXPECT_EQ(Texts(lines), r.lines) << r.text;
  }

  // Tabs move to the next stop and draw nothing; without DT_EXPANDTABS they are characters.
  win16::gdi::text::LayoutOptions o;
  o.expandTabs = true;
  o.tabWidth = 80;
  // "ab" ends at 20 and the first tab moves on to 80. 'c' ends at 90, the next two tabs go to 160
  // and 240, and 'd' fills 240 to 250, the width of the line. Each tab keeps a cell of its own,
  // marked invisible, so cells and characters stay in step, seven of each.
  auto lines = win16::gdi::text::Layout("ab\tc\t\td", 7, o, ten);
  ASSERT_EQ(lines.size(), 1u);
  const auto& cells = lines[0].cells;
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[3].x, 80);  // 'c'
  EXPECT_EQ(cells[6].x, 240);  // 'd' after two more stops
  EXPECT_FALSE(cells[2].visible);
  EXPECT_EQ(lines[0].width, 250);
  o.expandTabs = false;
  lines = win16::gdi::text::Layout("ab\tc", 4, o, ten);
  EXPECT_EQ(lines[0].width, 40);
  EXPECT_TRUE(lines[0].cells[2].visible);
}

// ---- Text ----

TEST_F(Gdi, TextExtentAddsAdvancesAndHasTheCellHeight) {
  Open(10, 10);
  const TEXTMETRIC tm = Metrics();
  // The count is what limits the text: the same string is measured for its first one, two and
  // eight characters.
  const DWORD a = GetTextExtent(hdc_, "Marvisto", 1);
  const DWORD ab = GetTextExtent(hdc_, "Marvisto", 2);
  const DWORD all = GetTextExtent(hdc_, "Marvisto", 8);
  EXPECT_GT(LOWORD(a), 0);
  EXPECT_LT(LOWORD(a), LOWORD(ab));
  EXPECT_LT(LOWORD(ab), LOWORD(all));
  EXPECT_EQ(LOWORD(ab), Width("M") + Width("a"));  // no kerning: lines add up
  // No characters means no width, yet the height is still the full cell, as the loop below checks.
  EXPECT_EQ(LOWORD(GetTextExtent(hdc_, "", 0)), 0);
  for (DWORD e : {a, ab, all, GetTextExtent(hdc_, "", 0)}) EXPECT_EQ(HIWORD(e), tm.tmHeight);

  // Bold is wider than regular, and the default font is the system font.
  SelectObject(hdc_, Font("Arial Bold", -20));
  EXPECT_GT(Width("Marvisto"), static_cast<int>(LOWORD(all)));
  // A second context on the same window, to see the font a context starts with. hdc_ already has
  // Arial selected, and Metrics() reads hdc_, so the metrics are fetched directly here.
  const HDC plain = GetDC(hwnd_);
  TEXTMETRIC system{};
  GetTextMetrics(plain, &system);
  EXPECT_EQ(system.tmWeight, 700);
  EXPECT_LE(system.tmHeight, 16);
  ReleaseDC(hwnd_, plain);
}

TEST_F(Gdi, GlyphsAreAntialiasedBlendsOfTheTextColour) {
  Open(200, 60, "Arial", -30);
  SetTextColor(hdc_, RGB(200, 100, 50));
  TextOut(hdc_, 5, 5, "Quite grey?", 11);
  const Frame f = Capture(hwnd_);
  int lit = 0, partial = 0;
  for (uint32_t p : f.pixels) {
    if (!p) continue;
    ++lit;
    // 0xC86432 is RGB(200, 100, 50) in frame order. A pixel of exactly that colour is fully
    // covered; another nonzero pixel is an edge and counts as partial.
    partial += p != 0xC86432 ? 1 : 0;
    ASSERT_TRUE(pixels::IsBlendOverBlack(p, 0xC86432)) << std::hex << p;
  }
  EXPECT_GT(lit, 200);
  EXPECT_GT(partial, 20);  // soft edges
  EXPECT_LT(partial, lit);
}

TEST_F(Gdi, AnsiCharactersDrawTheirOwnGlyphsOnTheBaseline) {
  Open(60, 40, "MS Sans Serif", -11);  // small: an accented capital rises above the ascent
  // Draws at the same place on a cleared surface each time, so the boxes can be compared directly.
  // Starting at row 10 leaves room for an accent that rises above the top of the cell.
  const auto ink = [&](const char* text) {
    Clear();
    TextOut(hdc_, 10, 10, text, static_cast<INT>(std::strlen(text)));
    return pixels::LitBox(Capture(hwnd_));
  };
  const pixels::Box a = ink("A");
  const pixels::Box aAcute = ink("\xC1");  // code page 1252: A with acute
  EXPECT_EQ(aAcute.bottom, a.bottom);      // both stand on the baseline
  EXPECT_LT(aAcute.top, a.top);            // the accent is above the letter

  // 0x80 is the euro sign, not the box of a missing glyph (0x81 has none).
  Clear();
  TextOut(hdc_, 10, 10, "\x80", 1);
  const Frame euro = Capture(hwnd_);
  Clear();
  TextOut(hdc_, 10, 10, "\x81", 1);
  const Frame missing = Capture(hwnd_);
  EXPECT_GT(pixels::CountLit(euro, 0, 0, 60, 40), 0);
  EXPECT_NE(euro.pixels, missing.pixels);
}

TEST_F(Gdi, OpaqueModeFillsTheTextCellsAndTransparentModeDoesNot) {
  Open(200, 100);
  const TEXTMETRIC tm = Metrics();
  const int w = Width("Hi");
  // A blue ground makes the whole text cell lit, so LitBox gives the cell and not merely the ink
  // of the letters. The positions below can then be checked to the pixel.
  SetBkColor(hdc_, RGB(0, 0, 255));
  SetBkMode(hdc_, OPAQUE);
  TextOut(hdc_, 10, 20, "Hi", 2);
  pixels::Box lit = pixels::LitBox(Capture(hwnd_));
  EXPECT_EQ(lit.left, 10);
  EXPECT_EQ(lit.top, 20);
  EXPECT_EQ(lit.right, 10 + w);
  EXPECT_EQ(lit.bottom, 20 + tm.tmHeight);

  // DrawText places single lines by its flags; the cell shows where.
  struct Row {
    UINT format;
    int x, y;
  } rows[] = {
      {DT_SINGLELINE, 0, 0},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, (200 - w) / 2, (100 - tm.tmHeight) / 2},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 200 - w, 100 - tm.tmHeight},
      {DT_CENTER, (200 - w) / 2, 0},
      {DT_VCENTER | DT_BOTTOM, 0, 0},  // vertical placement needs DT_SINGLELINE
  };
  for (const Row& r : rows) {
    // The cell is still opaque here. Its width comes from Width and its height from the metrics,
    // so each row of the table needs to give no more than the expected top left corner.
    lit = pixels::LitBox(Draw("Hi", r.format, {0, 0, 200, 100}));
    EXPECT_EQ(lit.left, r.x) << r.format;
    EXPECT_EQ(lit.top, r.y) << r.format;
    EXPECT_EQ(lit.right, r.x + w) << r.format;
    EXPECT_EQ(lit.bottom, r.y + tm.tmHeight) << r.format;
  }

  SetBkMode(hdc_, TRANSPARENT);
  const Frame f = Draw("Hi", DT_SINGLELINE, {0, 0, 200, 100});
  // A shade of grey is a blend of white over black. A leftover of the blue ground would fail this
  // check.
  for (uint32_t p : f.pixels) ASSERT_TRUE(pixels::IsBlendOverBlack(p, kWhite)) << std::hex << p;
}

// DrawText returns the height of the text, so the number of lines can be read from it. A final
// line end opens one more, empty line, while an empty text has no lines and a height of 0. Under
// DT_SINGLELINE, line ends do not break the text.
TEST_F(Gdi, DrawTextEndsLinesAtLineEnds) {
  Open(100, 100);
  const int h = Metrics().tmHeight;
  struct Row {
    const char* text;
    UINT format;
    int lines;
  } rows[] = {
      {"a", 0, 1},
      {"a\nb", 0, 2},
      {"a\r\nb", 0, 2},
      {"a\rb", 0, 2},
      {"a\n\nb", 0, 3},
      {"a\r\n\r\nb", 0, 3},
      {"a\n", 0, 2},
      {"", 0, 0},
      {"a\nb\r\nc", DT_SINGLELINE, 1},
      {"a\nb", DT_WORDBREAK, 2},
  };
  for (const Row& r : rows) {
    // A fresh rectangle for each row, because DT_CALCRECT writes the measured size into it. The
    // second call, which draws, must return the same height as the one that measured.
    RECT rect{0, 0, 100, 100};
    EXPECT_EQ(DrawText(hdc_, r.text, -1, &rect, r.format | DT_CALCRECT), r.lines * h) << r.text;
    EXPECT_EQ(rect.bottom, r.lines * h) << r.text;
    RECT drawn{0, 0, 100, 100};
    EXPECT_EQ(DrawText(hdc_, r.text, -1, &drawn, r.format), r.lines * h) << r.text;
  }
  // The count limits the text.
  RECT rect{0, 0, 100, 100};
  // The first three characters are "a\nb", which makes two lines; the rest of the string must not
  // be read.
  EXPECT_EQ(DrawText(hdc_, "a\nb\nc", 3, &rect, DT_CALCRECT), 2 * h);
  // Each line lands in its own band, CR drawn as nothing.
  const Frame f = Draw("ab\r\ncd\nef", 0, {0, 0, 100, 100});
  for (int band = 0; band < 3; ++band) EXPECT_GT(pixels::CountLit(f, 0, band * h, 100, (band + 1) * h), 0) << band;
  // Three lines fill three bands and no more: a CR LF pair counted as two ends would push "ef"
  // down into the fourth.
  EXPECT_EQ(pixels::CountLit(f, 0, 3 * h, 100, 100), 0);
}

TEST_F(Gdi, ExternalLeadingAndTabStopsWidenTheLayout) {
  Open(300, 100, "Arial Bold", -17);
  const TEXTMETRIC tm = Metrics();
  // With no external leading, the next check would give the same height whether or not the flag
  // was obeyed.
  ASSERT_GT(tm.tmExternalLeading, 0);  // this size has some
  RECT rect{0, 0, 300, 100};
  EXPECT_EQ(DrawText(hdc_, "a\nb", -1, &rect, DT_CALCRECT | DT_EXTERNALLEADING),
            2 * (tm.tmHeight + tm.tmExternalLeading));
  rect = {0, 0, 300, 100};
  DrawText(hdc_, "a\tb", -1, &rect, DT_CALCRECT | DT_EXPANDTABS);
  // The tab moves to the first stop, eight average characters from the left edge. The width of the
  // 'a' before it drops out of the sum, as long as it ends before that stop.
  EXPECT_EQ(rect.right, 8 * tm.tmAveCharWidth + Width("b"));
  rect = {0, 0, 300, 100};
  // With DT_TABSTOP, the high byte of the format carries the number of characters per stop, here 4
  // in place of the default 8.
  DrawText(hdc_, "a\tb", -1, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  EXPECT_EQ(rect.right, 4 * tm.tmAveCharWidth + Width("b"));
}

TEST_F(Gdi, WordBreaksAtTheRightEdgeAndNeverInsideAWord) {
  Open(300, 200);
  const int h = Metrics().tmHeight;
  const int full = Width("aaa bbb");
  const int aaa = Width("aaa");
  const int bbb = Width("bbb");
  // A line exactly as wide as the rectangle fits, and one pixel less breaks it. `widest` is the
  // width DT_CALCRECT leaves in the rectangle: it shrinks to the longest line after a break, and
  // grows past the given width for a single word that does not fit.
  struct Row {
    const char* text;
    int width;
    int lines;
    int widest;
  } rows[] = {
      {"aaa bbb", full, 1, full},
      {"aaa bbb", full - 1, 2, std::max(aaa, bbb)},
      {"aaa bbb", aaa, 2, std::max(aaa, bbb)},
      {"aaa    bbb", aaa, 2, std::max(aaa, bbb)},  // the spaces at the break go
      {"aaa bbb aaa", full, 2, full},
      {"aaabbbaaa", aaa, 1, Width("aaabbbaaa")},  // one word: one line, however wide
      {"aaa\nbbb aaa", full, 2, full},
  };
  for (const Row& r : rows) {
    RECT rect{10, 10, static_cast<INT>(10 + r.width), 150};
    EXPECT_EQ(DrawText(hdc_, r.text, -1, &rect, DT_WORDBREAK | DT_CALCRECT), r.lines * h) << r.text << " " << r.width;
    EXPECT_EQ(rect.right - rect.left, r.widest) << r.text << " " << r.width;
  }
  // The second line starts at the left edge with "bbb".
  const Frame f = Draw("aaa bbb", DT_WORDBREAK, {0, 0, static_cast<INT>(full - 1), 100});
  // Draws the expected second line on its own, one cell height down. The two bands are then
  // compared pixel for pixel, so a leftover space before "bbb" would show as a shift.
  const Frame second = Draw("bbb", 0, {0, static_cast<INT>(h), 300, 200});
  EXPECT_GT(pixels::CountLit(f, 0, h, 300, 2 * h), 0);
  for (int y = h; y < 2 * h; ++y) {
    for (int x = 0; x < 300; ++x) ASSERT_EQ(f.At(x, y), second.At(x, y)) << x << "," << y;
  }
}

TEST_F(Gdi, DrawTextClipsToItsRectangleUnlessNoClip) {
  Open(200, 120, "Arial", -40);
  // The rectangle is 40 by 20 and the font has an em of 40, so the text runs past it both to the
  // right and below. Each clipped edge therefore has ink to cut.
  const RECT rect{50, 40, 90, 60};
  Frame f = Draw("Wide words", 0, rect);
  pixels::Box lit = pixels::LitBox(f);
  // An empty frame would show nothing about the clipping, so some ink inside the rectangle is
  // required first.
  ASSERT_FALSE(lit.Empty());
  EXPECT_GE(lit.left, 50);
  EXPECT_GE(lit.top, 40);
  EXPECT_LE(lit.right, 90);
  EXPECT_LE(lit.bottom, 60);

  f = Draw("Wide words", DT_NOCLIP, rect);
  lit = pixels::LitBox(f);
  EXPECT_GT(lit.right, 90);
  EXPECT_GT(lit.bottom, 60);
}

TEST_F(Gdi, AmpersandUnderlinesTheNextCharacter) {
  Open(200, 60, "Arial", -30);
  const TEXTMETRIC tm = Metrics();
  const RECT rect{0, 0, 200, 60};

  // "&&" draws one '&', exactly as a literal '&' does.
  const Frame twice = Draw("&&", 0, rect);
  const Frame literal = Draw("&", DT_NOPREFIX, rect);
  EXPECT_GT(pixels::CountLit(literal, 0, 0, 200, 60), 0);
  EXPECT_EQ(twice.pixels, literal.pixels);
  // A lone '&' at the end marks nothing and draws nothing.
  EXPECT_TRUE(pixels::LitBox(Draw("&", 0, rect)).Empty());

  // "b&ab" is "bab" with a line under the 'a' only, below the baseline.
  const Frame plain = Draw("bab", 0, rect);
  const Frame marked = Draw("b&ab", 0, rect);
  // The 'a' takes the columns between these two widths. Advances add up without kerning, so the
  // underline has to lie within them.
  const int from = Width("b"), to = Width("ba");
  int added = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (marked.At(x, y) == plain.At(x, y)) continue;
      ++added;
      EXPECT_GE(x, from);
      EXPECT_LT(x, to);
      EXPECT_GE(y, tm.tmAscent);
      // The text is white on black, so pixels are greys and a larger number means a brighter one.
      // Where the line crosses existing ink, it may brighten it but not darken it.
      EXPECT_GE(marked.At(x, y), plain.At(x, y));  // added to, never taken from
    }
  }
  // The two pixels of slack allow the line to be a little shorter than the advance of the
  // character.
  EXPECT_GE(added, to - from - 2);  // a line the width of the character

  // DT_NOPREFIX draws the '&' itself, as TextOut does.
  const Frame raw = Draw("b&ab", DT_NOPREFIX, rect);
  Clear();
  TextOut(hdc_, 0, 0, "b&ab", 4);
  EXPECT_EQ(raw.pixels, Capture(hwnd_).pixels);
  EXPECT_GT(pixels::LitBox(raw).right, pixels::LitBox(plain).right);
}

TEST_F(Gdi, UnderlinedAndStruckOutFontsRuleTheWholeLine) {
  // Set up by hand because Open takes a face and a height, and this font needs its underline and
  // strike-out fields set as well. hwnd_ and hdc_ are still filled in, so Draw, Metrics and
  // TearDown work as usual.
  hwnd_ = Window(200, 60);
  hdc_ = GetDC(hwnd_);
  SetTextColor(hdc_, RGB(255, 255, 255));
  SetBkMode(hdc_, TRANSPARENT);
  LOGFONT lf = MakeLogFont("Arial", -30);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  SelectObject(hdc_, Keep(CreateFontIndirect(&lf)));
  EXPECT_EQ(Metrics().tmUnderlined, 1);
  EXPECT_EQ(Metrics().tmStruckOut, 1);
  const int w = Width("a b");
  const Frame f = Draw("a b", 0, {0, 0, 200, 60});
  // Two rows lit from end to end: the underline below the baseline, the strike-out above it.
  int fullRowsBelow = 0, fullRowsAbove = 0;
  for (int y = 0; y < 60; ++y) {
    // The text has a space in the middle, where no glyph leaves ink. A row lit across all w pixels
    // must therefore come from a rule, and it shows that the rule runs through the space too.
    if (pixels::CountLit(f, 0, y, w, y + 1) != w) continue;
    (y >= Metrics().tmAscent ? fullRowsBelow : fullRowsAbove) += 1;
  }
  EXPECT_GE(fullRowsBelow, 1);
  EXPECT_GE(fullRowsAbove, 1);
}

// ---- PNG ----

TEST(Png, ChecksumsMatchKnownValues) {
  const auto bytes = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
  EXPECT_EQ(win16::gdi::png::Crc32(bytes("IEND"), 4), 0xAE426082u);
  EXPECT_EQ(win16::gdi::png::Crc32(bytes("123456789"), 9), 0xCBF43926u);
  EXPECT_EQ(win16::gdi::png::Adler32(bytes("Wikipedia"), 9), 0x11E60398u);
  // With no bytes at all, Adler-32 keeps its starting value 1, and the null pointer is not read.
  EXPECT_EQ(win16::gdi::png::Adler32(nullptr, 0), 1u);
}

TEST(Png, ImagesReadBackAsWritten) {
  // A stored block holds at most 65535 bytes, and 40000 pixels at three bytes each already make
  // 120000. The small image covers the case of a single block, with a width and a height that
  // differ so a mix-up of the two would show.
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{200, 200}}) {  // 200 x 200 needs two stored blocks
    std::vector<uint32_t> image(static_cast<size_t>(w * h));
    // The multiplication scatters the values, so a pixel or a row out of place is noticed. Pixel 1
    // is 0x9E3779B1, and the mask leaves 0x3779B1, since the top byte is not part of the colour
    // and would not come back from the file.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    int rw = 0, rh = 0;
    EXPECT_EQ(png_read::DecodeStoredPng(win16::gdi::png::Encode(w, h, image.data()), &rw, &rh), image);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
  }
  EXPECT_TRUE(win16::gdi::png::Encode(0, 5, nullptr).empty());
}

TEST_F(Gdi, WritePngDumpsTheWindowsSurface) {
  Open(64, 32, "Arial", -20);
  TextOut(hdc_, 2, 2, "PNG", 3);
  const std::string path = ::testing::TempDir() + "gdi-test-dump.png";
  ASSERT_TRUE(win16::testing::WritePng(hwnd_, path));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function and not a vector.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  EXPECT_EQ(png_read::DecodeStoredPng(bytes, &w, &h), Capture(hwnd_).pixels);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(win16::testing::WritePng(0x7777, path));
}

}  // namespace

// ---- Text drawn again ----

// A text drawn again in the same font and box, elsewhere and in another
// colour (as the saver does at every tick), is drawn from the mask the
// first draw composed: it must give, pixel for pixel, what drawing its
// glyphs one by one gives, which TextOut does line by line.
struct Again {
  const char* name;
  const char* face;
  INT height;
  // Unused places are null, and the test stops at the first null it meets, so the lines have to
  // fill the array from the front.
  const char* lines[3];
  bool opaque;
  bool overPaint;  // drawn over a fill: the mask serves only over black
};
const Again kAgain[] = {
    {"one line", "Arial", -23, {"Hello World, the quick brown fox"}, false, false},
    {"two lines opaque", "Times New Roman", -31, {"Whether you think you can", "or think you can't, you're right"}, true, false},
    {"descenders into the next line", "Arial", -43, {"gjpqy", "ATAV"}, true, false},
    // Edges of neighbouring glyphs overlap at small sizes and when leaning.
    {"a small face", "Arial", -13, {"Whether you think you can, or you can't"}, false, false},
    {"leaning glyphs that overlap", "Arial Italic", -40, {"ffffWAVAVA/////"}, false, false},
    {"over a fill", "Arial Bold", -30, {"over what is there"}, false, true},
};

// Joins the fixture to the table: each entry of kAgain runs as a test of its own, with a window
// and context of its own.
class TextAgain : public Gdi, public ::testing::WithParamInterface<Again> {};

// Draws the text twice with DrawText, in two places and two colours, and then once more line by
// line with TextOut at the second place. The last two frames must match in every pixel. A counter
// read between the two DrawText calls tells whether the second one took the shortcut.
TEST_P(TextAgain, IsWhatItsGlyphsOneByOneGive) {
  const Again& a = GetParam();
  std::string text;
  int count = 0;
  for (const char* l : a.lines) {
    if (!l) break;
    // DrawText takes the whole text with a line end between the lines, none before the first. The
    // separate lines and their count are used again for TextOut.
    text += (count++ ? "\n" : "") + std::string(l);
  }
  HDC dc = Open(900, 300, a.face, a.height);
  SetBkColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, a.opaque ? OPAQUE : TRANSPARENT);
  // Restores the ground before each drawing, so no frame holds traces of the one before. The brush
  // is never selected, so it can be deleted as soon as the fill is done.
  auto under = [&] {
    Clear();
    if (!a.overPaint) return;
    const RECT r{100, 50, 200, 90};
    const HBRUSH b = CreateSolidBrush(RGB(90, 90, 250));
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  auto draw = [&](INT x, INT y, COLORREF colour) {
    under();
    SetTextColor(dc, colour);
    // The box has the same size at each place; position and colour are what change between the two
    // draws. It covers the fill from either place, so the entry with the fill meets it in both.
    RECT r{x, y, static_cast<INT>(x + 700), static_cast<INT>(y + 200)};
    DrawText(dc, text.c_str(), -1, &r, 0);
    return Capture(hwnd_);
  };
  // This frame is not looked at. The draw is there to compose the mask that the next one may
  // reuse.
  draw(3, 7, RGB(200, 40, 90));
  const uint64_t before = win16::testing::TextBlocksReused();
  const Frame again = draw(61, 45, RGB(30, 220, 140));
  // Checked in both directions: over black the mask must have been used, and over a fill it must
  // not, since the comparison below would not by itself show which path was taken.
  EXPECT_EQ(win16::testing::TextBlocksReused() > before, !a.overPaint);

  under();
  SetTextColor(dc, RGB(30, 220, 140));
  const int h = Metrics().tmHeight;
  // Places line i at 45 + i * h, the top that DrawText gives it in a box starting at 45 with no
  // external leading.
  for (int i = 0; i < count; ++i) TextOut(dc, 61, static_cast<INT>(45 + i * h), a.lines[i], static_cast<INT>(std::strlen(a.lines[i])));
  const Frame glyphs = Capture(hwnd_);
  ASSERT_EQ(again.pixels.size(), glyphs.pixels.size());
  int lit = 0;
  for (size_t i = 0; i < glyphs.pixels.size(); ++i) {
    lit += glyphs.pixels[i] != 0;
    // The frame is 900 wide, so the remainder and the quotient of the index give the column and
    // row of the first pixel that differs. The width here has to follow the one passed to Open.
    ASSERT_EQ(again.pixels[i], glyphs.pixels[i]) << "at " << i % 900 << "," << i / 900;
  }
  // Two blank frames would match as well, so the text must have left some ink.
  EXPECT_GT(lit, 100);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextAgain, ::testing::ValuesIn(kAgain), ByName());
