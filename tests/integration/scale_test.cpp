// The dialogs at the display's scale. On a 3840x2160 screen at scale 2 each
// of the program's dialogs is the dialog of a 1920x1080 screen at scale 1,
// twice the size: every control where its template puts it, its frame and
// its text drawn at the size, its icon twice as large; the quotation keeps
// its size for a given screen width. Measured in the rendered pixels.
//
// With MARVISTO_SHOTS set to a folder, each dialog is also written there as
// a PNG, named after the dialog and the scale; scale_shots/ holds a set so
// written (recompressed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/marvisto.h"
#include "display/marvisto_dialog.h"
#include "display/settings.h"
#include "platform/kernel/resources.h"
#include "platform/testing.h"
#include "platform/user/dialog.h"
#include "platform/user/windows.h"
#include "retrieval/scanner.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"

namespace {

using namespace win16::testing;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kNavy = 0x000080;  // the active caption, as a pixel

struct Screen {
  double scale;
  INT width, height;
};
constexpr Screen kScreens[] = {{1, 1920, 1080}, {2, 3840, 2160}};

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // half-open
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

std::string Str(const Box& b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d,%d)-(%d,%d) %dx%d", b.left, b.top, b.right, b.bottom, b.Width(), b.Height());
  return buf;
}
std::string Str(const RECT& r) { return Str(Box{r.left, r.top, r.right, r.bottom}); }

// The smallest box round every pixel in `r` that is not `background`.
Box Ink(const Frame& f, const RECT& r, uint32_t background = kWhite) {
  Box b{r.right, r.bottom, r.left, r.top};
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, f.height); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, f.width); ++x) {
      if (f.At(x, y) == background) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x + 1);
      b.bottom = std::max(b.bottom, y + 1);
    }
  }
  return b.Empty() ? Box{} : b;
}

// A bordered control's border as found in the pixels: the first and last
// black pixels on its middle row and column, looking from `reach` pixels
// outside its rectangle.
Box Border(const Frame& f, const RECT& r, int reach) {
  const int midY = (r.top + r.bottom) / 2, midX = (r.left + r.right) / 2;
  Box b{-1, -1, -1, -1};
  for (int x = r.left - reach; x < r.right + reach && b.left < 0; ++x)
    if (f.At(x, midY) == kBlack) b.left = x;
  for (int x = r.right + reach - 1; x >= r.left - reach && b.right < 0; --x)
    if (f.At(x, midY) == kBlack) b.right = x + 1;
  for (int y = r.top - reach; y < r.bottom + reach && b.top < 0; ++y)
    if (f.At(midX, y) == kBlack) b.top = y;
  for (int y = r.bottom + reach - 1; y >= r.top - reach && b.bottom < 0; --y)
    if (f.At(midX, y) == kBlack) b.bottom = y + 1;
  return b;
}

struct Control {
  std::string what;  // class and title, for messages
  const win16::res::DialogItem* item = nullptr;  // its template line; nullptr for a message box's
  RECT rect{};       // in the dialog's client area
  bool bordered = false;
  Box border;        // bordered controls: the border in the pixels
  Box ink;           // what is drawn inside it on the dialog's face
  std::string title;
  bool icon = false;
};

struct Shot {
  double scale = 1;
  RECT window{};     // on the screen
  RECT client{};     // size only
  POINT base{};      // the design font's base units
  std::vector<Control> controls;
  int captionNavy = 0;  // caption-coloured pixels down a column, above the client area
  Box captionText;      // the title on the caption
  Box caret;            // a focused edit box's caret
  int focusDot = 0;     // a focused push button's focus mark: the side of its dots
  int focusRows = 0;    // and how many rows its top edge takes
};

// The focus mark inside a push button's face: the first row that has black
// in it is the mark's top edge, dots and gaps alike `d` pixels long.
void MeasureFocusMark(const Frame& f, const RECT& face, Shot* s) {
  for (int y = face.top; y < face.bottom; ++y) {
    std::vector<int> runs;
    int run = 0;
    for (int x = face.left; x <= face.right; ++x) {
      if (x < face.right && f.At(x, y) == kBlack) {
        ++run;
      } else if (run) {
        runs.push_back(run);
        run = 0;
      }
    }
    if (runs.empty()) continue;
    std::sort(runs.begin(), runs.end());
    s->focusDot = runs[runs.size() / 2];
    auto same = [&](int row) {
      for (int x = face.left; x < face.right; ++x)
        if ((f.At(x, row) == kBlack) != (f.At(x, y) == kBlack)) return false;
      return true;
    };
    while (y + s->focusRows < face.bottom && same(y + s->focusRows)) ++s->focusRows;
    return;
  }
}

// Everything measured of a dialog on the screen. `tmpl` is its template,
// or nullptr for a message box, whose controls are placed by the layer.
Shot Take(HWND dlg, const win16::res::DialogResource* tmpl, const std::string& name) {
  Shot s;
  GetWindowRect(dlg, &s.window);
  GetClientRect(dlg, &s.client);
  s.base = win16::dialog::BaseUnits(dlg);
  const Frame face = Capture(dlg);
  const std::vector<HWND> kids = win16::windows::Children(dlg);
  if (tmpl) {
    EXPECT_EQ(kids.size(), tmpl->itemCount) << name;
  }
  for (size_t i = 0; i < kids.size(); ++i) {
    Control c;
    c.item = tmpl && i < tmpl->itemCount ? &tmpl->items[i] : nullptr;
    char title[80];
    GetWindowText(kids[i], title, sizeof title);
    c.title = title;
    c.what = "#" + std::to_string(GetDlgCtrlID(kids[i])) + " \"" + c.title.substr(0, 40) + "\"";
    RECT r;
    GetWindowRect(kids[i], &r);
    POINT tl{r.left, r.top};
    ScreenToClient(dlg, &tl);
    c.rect = {tl.x, tl.y, static_cast<INT>(tl.x + r.right - r.left), static_cast<INT>(tl.y + r.bottom - r.top)};
    // Push buttons and edit boxes have borders on their edges.
    const LRESULT code = SendMessage(kids[i], WM_GETDLGCODE, 0, 0);
    c.bordered = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) || (code & DLGC_HASSETSEL);
    c.icon = code == DLGC_STATIC && (GetWindowLong(kids[i], GWL_STYLE) & 0x0F) == SS_ICON;
    if (c.bordered) c.border = Border(face, c.rect, 4);
    else c.ink = Ink(face, c.rect);
    if (kids[i] == GetFocus()) {
      // Inside the border (and, for a button, its bevels).
      const int in = (code & DLGC_HASSETSEL ? 1 : 3) * GetSystemMetrics(SM_CXBORDER);
      const RECT inner{static_cast<INT>(c.rect.left + in), static_cast<INT>(c.rect.top + in),
                       static_cast<INT>(c.rect.right - in), static_cast<INT>(c.rect.bottom - in)};
      // An empty box shows its caret alone.
      if ((code & DLGC_HASSETSEL) && c.title.empty()) s.caret = Ink(face, inner);
      else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) MeasureFocusMark(face, inner, &s);
    }
    s.controls.push_back(c);
  }
  // The caption: its colour down a column right of the (centred) title,
  // and the title's ink between the system box and the frame.
  const Frame whole = CaptureWindow(dlg);
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  const int clientTop = origin.y - s.window.top;
  const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  for (int y = 0; y < clientTop; ++y) s.captionNavy += whole.At(whole.width - frame - 2, y) == kNavy;
  s.captionText = Ink(whole,
                      RECT{static_cast<INT>(frame + caption), static_cast<INT>(frame),
                           static_cast<INT>(whole.width - frame), static_cast<INT>(clientTop - GetSystemMetrics(SM_CYBORDER))},
                      kNavy);
  if (const char* dir = std::getenv("MARVISTO_SHOTS")) WritePng(dlg, std::string(dir) + "/" + name + ".png");
  return s;
}

// Dialog units of the template at the dialog's scale: the base units of the
// design font, times the scale, rounded once.
INT UnitsX(const Shot& s, int units) { return static_cast<INT>(std::lround(units * s.base.x * s.scale / 4)); }
INT UnitsY(const Shot& s, int units) { return static_cast<INT>(std::lround(units * s.base.y * s.scale / 8)); }

// The dialog's measurements at each screen, in the order of kScreens.
using Opener = std::function<void(const std::function<void(HWND)>& atDialog)>;

class Scaled : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
    dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\nSpeed=5\n[ScreenSaver]\nPassword=" + Scrambled("secret") +
              "\n");
  }
  static std::string Scrambled(std::string text) {
    ConvertString(text.data());
    return text;
  }
  // Sets each screen up in turn and runs `open`, which shows the dialog and
  // calls back with it while it is up; what was measured then. The screens
  // follow one another in the one run, as a display whose size and scale
  // change between two dialogs.
  std::vector<Shot> AtEachScreen(const char* name, WORD templateId, const Opener& open) {
    std::vector<Shot> shots;
    for (const Screen& screen : kScreens) {
      SetScreenSize(screen.width, screen.height);
      SetDisplayScale(screen.scale);
      const win16::res::DialogResource* t = templateId ? win16::res::FindDialog(templateId) : nullptr;
      if (templateId) {
        EXPECT_NE(t, nullptr);
      }
      bool taken = false;
      open([&](HWND dlg) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-scale%g", name, screen.scale);
        shots.push_back(Take(dlg, t, file));
        shots.back().scale = screen.scale;
        taken = true;
      });
      EXPECT_TRUE(taken) << name << " never came up at scale " << screen.scale;
    }
    return shots;
  }
  TempWindir dir;
};

// A text control whose text takes one line at scale 1.
bool OneLine(const Control& c, const Shot& s) {
  return c.title.find('\n') == std::string::npos && c.ink.Height() < s.base.y * 3 / 2;
}

bool HasCapital(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
}

// The checks every dialog passes, and the measurements for the record.
// `laidOut`: the dialog is placed by what its text measures (a message box),
// not by a template, so its sizes follow the text's width at each size,
// which the hinting of each size makes differ by a few percent.
void Compare(const char* name, const std::vector<Shot>& shots, bool laidOut = false) {
  ASSERT_EQ(shots.size(), 2u) << name;
  const Shot& one = shots[0];
  const Shot& two = shots[1];
  const int slack = 2;  // a pixel at scale 1, made two by the doubling
  auto near = [&](int got, int expect) {
    return std::abs(got - expect) <= slack + (laidOut ? std::abs(expect) / 40 : 0);
  };

  std::printf("%s: window %s at scale 1, %s at scale 2; caption %d/%d rows, its title %dpx/%dpx high\n", name,
              Str(one.window).c_str(), Str(two.window).c_str(), one.captionNavy, two.captionNavy,
              one.captionText.Height(), two.captionText.Height());
  // Twice the size, frame and caption and all.
  EXPECT_PRED2(near, two.window.right - two.window.left, 2 * (one.window.right - one.window.left)) << name;
  EXPECT_PRED2(near, two.window.bottom - two.window.top, 2 * (one.window.bottom - one.window.top)) << name;
  EXPECT_PRED2(near, two.client.right, 2 * one.client.right) << name;
  EXPECT_PRED2(near, two.client.bottom, 2 * one.client.bottom) << name;
  EXPECT_EQ(two.captionNavy, 2 * one.captionNavy) << name << ": the caption and the frame's band";
  EXPECT_NEAR(two.captionText.Height(), 2 * one.captionText.Height(), slack) << name << ": the caption's title";
  EXPECT_GE(two.captionText.Height(), 16) << name;
  // The caret and the focus mark, a rule wide, at the scale.
  for (const Shot* s : {&one, &two}) {
    if (!s->caret.Empty()) {
      EXPECT_EQ(s->caret.Width(), static_cast<int>(s->scale)) << name << ": the caret at scale " << s->scale;
    }
    if (s->focusDot) {
      EXPECT_EQ(s->focusDot, static_cast<int>(s->scale)) << name << ": the focus mark at scale " << s->scale;
      EXPECT_EQ(s->focusRows, static_cast<int>(s->scale)) << name << ": the focus mark at scale " << s->scale;
    }
  }
  if (!one.caret.Empty() || one.focusDot) {
    std::printf("  the focus: caret %s / %s, focus mark dots %dx%d / %dx%d\n", Str(one.caret).c_str(),
                Str(two.caret).c_str(), one.focusDot, one.focusRows, two.focusDot, two.focusRows);
  }
  EXPECT_EQ(two.base.x, one.base.x) << "the units come from the font at 96 dpi";
  EXPECT_EQ(two.base.y, one.base.y);

  ASSERT_EQ(one.controls.size(), two.controls.size()) << name;
  for (size_t i = 0; i < one.controls.size(); ++i) {
    const Control& a = one.controls[i];
    const Control& b = two.controls[i];
    SCOPED_TRACE(std::string(name) + " " + a.what);
    // Where the template puts it, at each scale.
    for (const Shot* s : {&one, &two}) {
      const Control& c = s == &one ? a : b;
      if (!c.item) continue;
      EXPECT_EQ(c.rect.left, UnitsX(*s, c.item->x)) << "scale " << s->scale;
      EXPECT_EQ(c.rect.top, UnitsY(*s, c.item->y)) << "scale " << s->scale;
      if (c.icon) {
        // An icon control takes its icon's size: 32 pixels at 96 dpi.
        EXPECT_EQ(c.rect.right - c.rect.left, static_cast<int>(32 * s->scale)) << "scale " << s->scale;
        EXPECT_EQ(c.rect.bottom - c.rect.top, static_cast<int>(32 * s->scale)) << "scale " << s->scale;
      } else {
        EXPECT_EQ(c.rect.right - c.rect.left, UnitsX(*s, c.item->cx)) << "scale " << s->scale;
        EXPECT_EQ(c.rect.bottom - c.rect.top, UnitsY(*s, c.item->cy)) << "scale " << s->scale;
      }
    }
    // Twice as far and as large at scale 2.
    EXPECT_PRED2(near, b.rect.left, 2 * a.rect.left);
    EXPECT_PRED2(near, b.rect.top, 2 * a.rect.top);
    EXPECT_PRED2(near, b.rect.right, 2 * a.rect.right);
    EXPECT_PRED2(near, b.rect.bottom, 2 * a.rect.bottom);
    if (a.bordered) {
      // The border is drawn on the control's edges at both scales.
      for (const Control* c : {&a, &b}) {
        EXPECT_EQ(c->border.left, c->rect.left) << Str(c->border) << " for " << Str(c->rect);
        EXPECT_EQ(c->border.top, c->rect.top) << Str(c->border) << " for " << Str(c->rect);
        EXPECT_EQ(c->border.right, c->rect.right) << Str(c->border) << " for " << Str(c->rect);
        EXPECT_EQ(c->border.bottom, c->rect.bottom) << Str(c->border) << " for " << Str(c->rect);
      }
      std::printf("  %-46s at %s / %s, its border on its edges\n", a.what.c_str(), Str(a.rect).c_str(),
                  Str(b.rect).c_str());
      continue;
    }
    std::printf("  %-46s at %s / %s, ink %s / %s\n", a.what.c_str(), Str(a.rect).c_str(), Str(b.rect).c_str(),
                Str(a.ink).c_str(), Str(b.ink).c_str());
    ASSERT_FALSE(a.ink.Empty()) << "every control of these dialogs shows something";
    ASSERT_FALSE(b.ink.Empty());
    // The text or icon drawn at the size, where it was: within a scaled pixel
    // of the doubled place, as tall and as wide as twice the small one give
    // or take the hinting; a wrapped text may break its lines elsewhere.
    EXPECT_NEAR(b.ink.left, 2 * a.ink.left, 2 * slack);
    EXPECT_NEAR(b.ink.top, 2 * a.ink.top, 2 * slack);
    if (a.icon || OneLine(a, one)) {
      EXPECT_NEAR(b.ink.Height(), 2 * a.ink.Height(), 2 * slack);
      EXPECT_NEAR(b.ink.Width(), 2 * a.ink.Width(), std::max(2 * slack, a.ink.Width() / 10));
    } else {
      EXPECT_NEAR(b.ink.Height(), 2 * a.ink.Height(), a.ink.Height() / 5);
      EXPECT_NEAR(b.ink.Width(), 2 * a.ink.Width(), a.ink.Width() / 5);
    }
    if (HasCapital(a.title)) {
      EXPECT_GE(b.ink.Height(), 16) << "a capital's height at least";
    }
    if (a.icon) {
      EXPECT_GE(b.ink.Width(), 60) << "the icon drawn at 64 pixels";
    }
  }
}

TEST_F(Scaled, TheConfigurationDialogIsTwiceTheSize) {
  const auto shots = AtEachScreen("configure", 2003, [](const std::function<void(HWND)>& at) {
    WhenIdle([&] {
      at(GetActiveWindow());
      PressKey(VK_ESCAPE, 0x1B);
    });
    RegisterDialogClasses(hMainInstance);
    EXPECT_NE(DialogBox(hMainInstance, MAKEINTRESOURCE(2003), 0, ScreenSaverConfigureDialog), -1);
  });
  Compare("configure", shots);
}

TEST_F(Scaled, TheChangePasswordDialogIsTwiceTheSize) {
  const auto shots = AtEachScreen("change", 2000, [](const std::function<void(HWND)>& at) {
    WhenIdle([&] {
      // From the configuration dialog's button, as a user opens it.
      const HWND config = GetActiveWindow();
      RECT r;
      GetWindowRect(GetDlgItem(config, 109), &r);
      Click(static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2));
      WhenIdle([&at, config] {
        const HWND change = GetActiveWindow();
        EXPECT_NE(change, config);
        at(change);
        PressKey(VK_ESCAPE, 0x1B);
        WhenIdle([] { PressKey(VK_ESCAPE, 0x1B); });
      });
    });
    RegisterDialogClasses(hMainInstance);
    DialogBox(hMainInstance, MAKEINTRESOURCE(2003), 0, ScreenSaverConfigureDialog);
  });
  Compare("change", shots);
}

LRESULT SaverLike(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

HWND SaverWindow() {
  WNDCLASS wc{};
  wc.lpfnWndProc = SaverLike;
  wc.lpszClassName = "SaverLike";
  RegisterClass(&wc);
  const HWND saver = CreateWindowEx(WS_EX_TOPMOST, "SaverLike", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0, hMainInstance,
                                    nullptr);
  SetFocus(saver);
  return saver;
}

TEST_F(Scaled, ThePasswordPromptIsTwiceTheSizeAndStaysCentred) {
  std::vector<RECT> centredIn;
  const auto shots = AtEachScreen("prompt", 2001, [&](const std::function<void(HWND)>& at) {
    WhenIdle([&] {
      at(GetActiveWindow());
      PressKey(VK_ESCAPE, 0x1B);
    });
    EXPECT_FALSE(fnGetPassword(SaverWindow()));
  });
  Compare("prompt", shots);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_FALSE(shots[0].caret.Empty()) << "the password box has the focus and shows its caret";
  EXPECT_FALSE(shots[1].caret.Empty());
  for (size_t i = 0; i < shots.size(); ++i) {
    const RECT& w = shots[i].window;
    EXPECT_NEAR(w.left + w.right, kScreens[i].width, 1) << "centred across at scale " << kScreens[i].scale;
    EXPECT_NEAR(w.top + w.bottom, kScreens[i].height, 1) << "centred down at scale " << kScreens[i].scale;
  }
}

TEST_F(Scaled, TheWrongPasswordNoticeIsTwiceTheSize) {
  const auto shots = AtEachScreen("notice", 2002, [](const std::function<void(HWND)>& at) {
    TypeText("wrong\r");
    WhenIdle([&] {
      ASSERT_TRUE(bInvalidPWShown);
      at(GetActiveWindow());
      PressKey(VK_RETURN, '\r');
    });
    EXPECT_FALSE(fnGetPassword(SaverWindow()));
  });
  Compare("notice", shots);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NE(shots[0].focusDot, 0) << "OK has the focus and shows its mark";
  EXPECT_NE(shots[1].focusDot, 0);
}

TEST_F(Scaled, AMessageBoxIsTwiceTheSize) {
  // The change dialog's message when the two new passwords differ.
  const auto shots = AtEachScreen("message", 0, [](const std::function<void(HWND)>& at) {
    WhenIdle([&] {
      at(GetActiveWindow());
      PressKey(VK_RETURN, '\r');
    });
    char text[200];
    LoadString(hMainInstance, 1004, text, sizeof text);
    EXPECT_EQ(MessageBox(0, text, "Change Password", MB_OK | MB_ICONEXCLAMATION), IDOK);
  });
  Compare("message", shots, true);
}

// The quotation's frame at a screen size and scale: the same random colour
// and place at every scale.
Frame QuoteFrame(INT width, INT height, double scale) {
  SetScreenSize(width, height);
  SetDisplayScale(scale);
  WNDCLASS wc{};
  wc.lpfnWndProc = SaverLike;
  wc.lpszClassName = "QuoteCanvas";
  RegisterClass(&wc);
  const HWND w = CreateWindowEx(0, "QuoteCanvas", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 1, nullptr);
  PumpPending();
  GetClientRect(w, &screen_rect);
  std::strcpy(szQuote, "Whatever you can do, or dream you can, begin it.");
  done_reading = 1;
  const HDC dc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96) << "the saver's device stays at 96 dpi";
  ReleaseDC(w, dc);
  win16::srand(7);
  StartQuote(w);
  Frame f = Capture(w);
  DestroyWindow(w);
  return f;
}

TEST(ScaledQuote, TheQuotationKeepsItsSizeForAGivenWidth) {
  for (const Screen& screen : kScreens) {
    const Frame plain = QuoteFrame(screen.width, screen.height, 1);
    const Frame scaled = QuoteFrame(screen.width, screen.height, 2);
    const RECT all{0, 0, screen.width, screen.height};
    const Box ink = Ink(plain, all, 0);
    std::printf("quotation at %dx%d: %s at scale 1 and 2\n", screen.width, screen.height, Str(ink).c_str());
    EXPECT_FALSE(ink.Empty());
    EXPECT_TRUE(plain.pixels == scaled.pixels) << "the frame at " << screen.width << "x" << screen.height
                                               << " is the same at scale 2: " << Str(Ink(scaled, all, 0));
  }
}

}  // namespace
