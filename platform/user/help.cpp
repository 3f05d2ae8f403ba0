// The help engine: a help window made as a dialog of the layer (its frame,
// its font and its scale), holding a text view that word-wraps the topic in
// the dialog font and scrolls with the keys and a scroll bar of its own, and
// a Close button. The window is modeless: WinHelp returns once it is shown,
// and HELP_QUIT, Close, Escape or the close box end it.
#include "platform/user/help.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/kernel/resources.h"
#include "platform/layer.h"
#include "platform/user/controls/common.h"
#include "platform/user/dialog.h"
#include "platform/user/look.h"
#include "platform/user/scale.h"
#include "platform/user/windows.h"

namespace win16::help {
namespace {

// Engine turns a file name and a command into a topic, then either refills the open window through
// ShowTopic or has Open build a new one, whose WM_INITDIALOG calls ShowTopic itself. The topic,
// the scroll offset and the fonts sit in a View kept per window handle in the layer's state, made
// on WM_CREATE and erased on WM_NCDESTROY. No layout is stored: Lay wraps the topic afresh for
// painting, for the scroll limit and for the bar's hit tests, so these agree only while they use
// the same width and font. Keys and clicks scroll through ScrollTo, which clamps the offset and
// asks for a repaint.
constexpr char kViewClass[] = "HELPTEXT";
constexpr UINT kHelpIndex = 0x0003;  // the file's contents: its first topic

// The window, in dialog units.
constexpr int kWidth = 260;
constexpr int kHeight = 190;
constexpr int kMargin = 6;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
// Shared by measuring in Lay and drawing in Paint: if the two differed, lines would wrap
// differently from the heights reserved for them. DT_NOPREFIX keeps an '&' in the topic as it is.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;

State& state() { return layer().help; }

// Null before WM_CREATE, after WM_NCDESTROY and for a window that is not a help view; callers test
// for it.
View* ViewOf(HWND hwnd) {
  auto it = state().views.find(hwnd);
  return it == state().views.end() ? nullptr : &it->second;
}

int BarWidth() { return scale::Px(16); }
int Pad() { return scale::Px(6); }

// One block placed in the view's content, before scrolling.
struct Placed {
  RECT text;
  // Points into the view's topic (or at Lay's static empty block), so a Placed must not outlive
  // that topic or a change to its blocks.
  const Block* block;
  // The text is the topic's title and `block` is only a filler.
  bool title;
};

// Measures the font selected in `hdc` at the time, so select first. At least 1, so that a scroll
// step is never zero.
int LineHeight(HDC hdc) {
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  return std::max<int>(tm.tmHeight, 1);
}

// The blocks at the view's width: the title first, then the topic's text.
std::vector<Placed> Lay(HDC hdc, const View& v, HFONT font, int width, int* contentHeight) {
  // Static because the title's Placed keeps a pointer to it after Lay returns.
  static const Block kNone{};
  std::vector<Placed> placed;
  const int pad = Pad();
  const HGDIOBJ old = SelectObject(hdc, font);
  const int line = LineHeight(hdc);
  int y = pad;
  const auto place = [&](const Block& b, bool title) {
    const bool bold = title || b.kind == Block::Kind::Heading;
    const std::string& text = title ? v.topic.title : b.text;
    // Space above each block but the first. With a line of 12, a heading gets 9 pixels and other
    // blocks get 4.
    if (!placed.empty()) y += bold ? line * 3 / 4 : line / 3;
    const int indent = b.kind == Block::Kind::Item && !title ? line : 0;
    // At least one pixel wide, even when the view is narrower than its margins.
    RECT r = controls::Rect(pad + indent, y, std::max(pad + indent + 1, width - pad), y);
    // Without a bold font, titles and headings fall back to the plain one.
    SelectObject(hdc, bold && v.bold ? v.bold : font);
    DrawText(hdc, text.c_str(), static_cast<INT>(text.size()), &r, kTextFormat | DT_CALCRECT);
    // Measuring may narrow the rectangle to the text; the full width is put back so that drawing
    // wraps at the same place.
    r.right = static_cast<INT>(std::max(pad + indent + 1, width - pad));
    placed.push_back({r, &b, title});
    y = r.bottom;
  };
  place(kNone, true);
  for (const Block& b : v.topic.blocks) place(b, false);
  SelectObject(hdc, old);
  *contentHeight = y + pad;
  return placed;
}

HFONT FontOf(HWND hwnd) {
  const View* v = ViewOf(hwnd);
  return controls::FontOrDefault(v ? v->font : HFONT{0});
}

// How far the view's content can scroll, and the height of a line in it.
int MaxScrollOf(HWND hwnd, const View& v, int* line = nullptr) {
  // Lays out the whole topic on every call. The width leaves out the scroll bar, as in Paint.
  // `line`, when asked for, is the height in the plain font, not the bold one.
  RECT rc;
  GetClientRect(hwnd, &rc);
  const HDC hdc = GetDC(hwnd);
  int content = 0;
  Lay(hdc, v, FontOf(hwnd), rc.right - BarWidth(), &content);
  if (line) {
    const HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
    *line = LineHeight(hdc);
    SelectObject(hdc, old);
  }
  ReleaseDC(hwnd, hdc);
  // Content that fits the view gives 0, which the callers read as nothing to scroll.
  return std::max(0, content - rc.bottom);
}

// Callers may pass a position past either end. An unchanged offset returns without a repaint.
void ScrollTo(HWND hwnd, View& v, int y) {
  const int to = std::clamp(y, 0, MaxScrollOf(hwnd, v));
  if (to == v.scroll) return;
  v.scroll = to;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The scroll bar's parts, in the view's client coordinates.
struct Bar {
  RECT up, down, track, thumb;
  // False when the content fits: the thumb is then empty and the arrows are drawn grey.
  bool scrolls;
};

Bar BarOf(HWND hwnd, const View& v) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = BarWidth();
  const int left = rc.right - w;
  Bar b{};
  // Each button gets at most half the height, so the two never overlap: in a view 20 high with a
  // bar 16 wide, both are 10 high.
  b.up = controls::Rect(left, 0, rc.right, std::min<int>(w, rc.bottom / 2));
  b.down = controls::Rect(left, std::max<int>(rc.bottom - w, rc.bottom / 2), rc.right, rc.bottom);
  b.track = controls::Rect(left, b.up.bottom, rc.right, b.down.top);
  const int max = MaxScrollOf(hwnd, v);
  b.scrolls = max > 0;
  const int trackLen = b.track.bottom - b.track.top;
  const int content = max + rc.bottom;
  // The thumb takes the share of the track that the view takes of the content, but no less than
  // half the bar's width. With a view of 200, a bar of 16 and content of 400, the track is 168
  // long and the thumb 84.
  const int thumbLen = b.scrolls ? std::clamp(trackLen * rc.bottom / std::max(content, 1), w / 2, trackLen) : 0;
  // The free part of the track maps onto the scroll range. Continuing those numbers, a scroll of
  // 100 out of 200 gives 16 + 84 * 100 / 200 = 58. `max` divides only when it is above zero.
  const int thumbTop = b.track.top + (b.scrolls ? (trackLen - thumbLen) * v.scroll / max : 0);
  b.thumb = controls::Rect(left, thumbTop, rc.right, thumbTop + thumbLen);
  return b;
}

// A small triangle in the middle of `r`, pointing up or down.
void Arrow(HDC hdc, const RECT& r, bool up, COLORREF colour) {
  // Drawn as `k` one-pixel rows, each two pixels wider or narrower than the last. For a button 16
  // wide, k is 4 and the rows pointing up are 1, 3, 5 and 7 wide.
  const int k = std::max(2, (r.right - r.left) / 4);
  const int cx = (r.left + r.right) / 2;
  const int top = (r.top + r.bottom) / 2 - k / 2;
  for (int i = 0; i < k; ++i) {
    const int half = up ? i : k - 1 - i;
    controls::Fill(hdc, controls::Rect(cx - half, top + i, cx + half + 1, top + i + 1), colour);
  }
}

void Paint(HWND hwnd, View& v) {
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const HFONT font = FontOf(hwnd);
  // The view fills its own background because WM_ERASEBKGND does nothing; the text goes on top of
  // this.
  controls::Fill(hdc, controls::Rect(0, 0, rc.right - BarWidth(), rc.bottom), look::kWindow);
  int content = 0;
  const std::vector<Placed> placed = Lay(hdc, v, font, rc.right - BarWidth(), &content);
  const HGDIOBJ old = SelectObject(hdc, font);
  const int line = LineHeight(hdc);
  for (const Placed& p : placed) {
    RECT r = p.text;
    r.top = static_cast<INT>(r.top - v.scroll);
    r.bottom = static_cast<INT>(r.bottom - v.scroll);
    // Blocks wholly above or below the view are skipped; one that is partly visible is drawn
    // whole.
    if (r.bottom < 0 || r.top > rc.bottom) continue;
    const bool bold = p.title || p.block->kind == Block::Kind::Heading;
    SelectObject(hdc, bold && v.bold ? v.bold : font);
    const std::string& text = p.title ? v.topic.title : p.block->text;
    controls::Text(hdc, text, r, kTextFormat, look::kWindowText);
    if (!p.title && p.block->kind == Block::Kind::Item) {
      // The item's mark sits in the indent that Lay left, which is one line wide. With a line of
      // 12 it is a 3-pixel square starting 7 pixels left of the text and 5 below its top.
      const int size = std::max(2, line / 4);
      const int x = r.left - line / 2 - size / 2, y = r.top + line / 2 - size / 2;
      controls::Fill(hdc, controls::Rect(x, y, x + size, y + size), look::kWindowText);
    }
  }
  SelectObject(hdc, old);
  // The margins stay clear of the lines cut at the view's edges.
  const int pad = Pad();
  // Must follow the text, since it paints over lines that scrolled into the top and bottom
  // margins.
  controls::Fill(hdc, controls::Rect(0, 0, rc.right - BarWidth(), pad), look::kWindow);
  controls::Fill(hdc, controls::Rect(0, rc.bottom - pad, rc.right - BarWidth(), rc.bottom), look::kWindow);

  const Bar b = BarOf(hwnd, v);
  controls::Fill(hdc, b.track, 0xE0E0E0);
  const COLORREF arrow = b.scrolls ? look::kWindowText : look::kGrayText;
  controls::ButtonFace(hdc, b.up, false);
  Arrow(hdc, b.up, true, arrow);
  controls::ButtonFace(hdc, b.down, false);
  Arrow(hdc, b.down, false, arrow);
  if (b.scrolls) controls::ButtonFace(hdc, b.thumb, false);
  if (GetFocus() == hwnd) {
    controls::FocusMark(hdc, controls::Rect(look::Line(), look::Line(), rc.right - BarWidth() - look::Line(),
                                            rc.bottom - look::Line()));
  }
  EndPaint(hwnd, &ps);
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Later messages find their View through this entry; without it they do nothing or use
      // defaults.
      state().views[hwnd] = View{};
      return 0;
    case WM_NCDESTROY:
      // The view made the bold font, so it deletes it, and does so before the entry holding the
      // handle is erased. The plain font was handed in and is left alone.
      if (View* v = ViewOf(hwnd); v && v->bold) DeleteObject(v->bold);
      state().views.erase(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFONT: {
      View* v = ViewOf(hwnd);
      if (!v) return 0;
      // Stored before FontOf is called below, which reads it back and puts the default font in
      // place of 0.
      v->font = static_cast<HFONT>(wParam);
      // The bold font is derived from the plain one, so each new font replaces it; `bold` stays 0
      // when the font's description cannot be found.
      if (v->bold) DeleteObject(v->bold);
      v->bold = 0;
      if (const gdi::objects::FontObject* f = gdi::objects::FindFont(FontOf(hwnd))) {
        LOGFONT lf = f->lf;
        lf.lfWeight = FW_BOLD;
        v->bold = CreateFontIndirect(&lf);
      }
      return 0;
    }
    case WM_GETFONT: {
      const View* v = ViewOf(hwnd);
      return v ? v->font : HFONT{0};
    }
    case WM_GETDLGCODE:
      // Keeps the arrow keys for scrolling; IsDialogMessage would otherwise use them to move
      // within the group. Tab, Enter and Escape are not claimed, so the dialog still handles them.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus mark appears or goes with the focus.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN: {
      View* v = ViewOf(hwnd);
      if (!v) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      int line = 1;
      const int max = MaxScrollOf(hwnd, *v, &line);
      // A page keeps one line of the previous view in sight, and is never shorter than a line.
      const int page = std::max(line, rc.bottom - line);
      switch (wParam) {
        case VK_UP: ScrollTo(hwnd, *v, v->scroll - line); break;
        case VK_DOWN: ScrollTo(hwnd, *v, v->scroll + line); break;
        case VK_PRIOR: ScrollTo(hwnd, *v, v->scroll - page); break;
        case VK_NEXT: ScrollTo(hwnd, *v, v->scroll + page); break;
        case VK_HOME: ScrollTo(hwnd, *v, 0); break;
        case VK_END: ScrollTo(hwnd, *v, max); break;
        // Posted, not sent: the dialog answers by destroying itself and this view, which must not
        // happen while the handler is still using `v`.
        case VK_ESCAPE: PostMessage(GetParent(hwnd), WM_COMMAND, IDCANCEL, 0); break;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      View* v = ViewOf(hwnd);
      if (!v) return 0;
      SetFocus(hwnd);
      // Signed, as a coordinate can be negative: 0xFFFF means -1.
      const int x = static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam)));
      const int y = static_cast<int16_t>(HIWORD(static_cast<uint32_t>(lParam)));
      const Bar b = BarOf(hwnd, *v);
      RECT rc;
      GetClientRect(hwnd, &rc);
      int line = 1;
      MaxScrollOf(hwnd, *v, &line);
      const int page = std::max(line, rc.bottom - line);
      // Arrows move a line, the track above or below the thumb moves a page. A click on the thumb
      // itself or on the text only takes the focus.
      if (Inside(b.up, x, y)) ScrollTo(hwnd, *v, v->scroll - line);
      else if (Inside(b.down, x, y)) ScrollTo(hwnd, *v, v->scroll + line);
      else if (Inside(b.track, x, y) && y < b.thumb.top) ScrollTo(hwnd, *v, v->scroll - page);
      else if (Inside(b.track, x, y) && y >= b.thumb.bottom) ScrollTo(hwnd, *v, v->scroll + page);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole view
    case WM_PAINT:
      if (View* v = ViewOf(hwnd)) Paint(hwnd, *v);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Registered on every use, as the dialog class is: the window table may
// have been renewed since.
void EnsureViewClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = ViewProc;
  wc.hCursor = 1;
  wc.lpszClassName = kViewClass;
  RegisterClass(&wc);
}

std::string Caption(const Topic& t) { return t.title + " - Help"; }

// Fills a new window and refills an open one. The view takes its own copy, since the caller's
// topic lasts only for the call, and starts again from the top. The view control must already
// exist.
void ShowTopic(HWND window, const Topic& topic) {
  const HWND view = GetDlgItem(window, kTextId);
  View* v = ViewOf(view);
  if (!v) return;
  v->topic = topic;
  v->scroll = 0;
  SetWindowText(window, Caption(topic).c_str());
  InvalidateRect(view, nullptr, FALSE);
}

// Centred on its owner (or the screen), inside the screen.
void Place(HWND hDlg) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT window;
  GetWindowRect(hDlg, &window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  RECT around = controls::Rect(0, 0, screenW, screenH);
  const HWND owner = GetWindowWord(hDlg, GWW_HWNDPARENT);
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  // On a screen 640 wide, a window of 300 centred on an owner from 500 to 640 would start at 420
  // and is pulled back to 340. One wider than the screen starts at 0.
  const int x = std::clamp((around.left + around.right - w) / 2, 0, std::max(0, screenW - w));
  const int y = std::clamp((around.top + around.bottom - h) / 2, 0, std::max(0, screenH - h));
  MoveWindow(hDlg, static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(h), FALSE);
}

BOOL WindowProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // `lParam` is the topic that Open passed on; it is read during this message only.
      ShowTopic(hDlg, *reinterpret_cast<const Topic*>(lParam));
      Place(hDlg);
      SetFocus(GetDlgItem(hDlg, kTextId));
      // FALSE tells the dialog manager that the focus has been placed here, so it does not choose
      // a control itself.
      return FALSE;
    case WM_COMMAND:
      if (wParam != IDOK && wParam != IDCANCEL) return FALSE;
      // A modeless dialog is destroyed, not ended with EndDialog. The Close button and Enter
      // arrive as IDOK, Escape as IDCANCEL.
      DestroyWindow(hDlg);
      return TRUE;
    case WM_DESTROY:
      // Forgets the handle however the window ends, so that the next request opens a new one.
      if (state().window == hDlg) state().window = 0;
      return FALSE;
    default:
      return FALSE;
  }
}

HWND Open(HWND hwnd, const Topic& topic) {
  // Must precede the creation, as the template names this class.
  EnsureViewClass();
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  // 190 - 18 - 14 = 158 units, from 6 to 164; the button starts at 170, which leaves one margin
  // between them.
  const int textH = kHeight - 3 * kMargin - kButtonHeight;
  // WS_GROUP on both items puts each in a group of its own, so an arrow key pressed on Close does
  // not move the focus to the text.
  const res::DialogItem items[] = {
      {static_cast<int16_t>(kTextId), kViewClass, "", kChild | WS_BORDER | WS_TABSTOP | WS_GROUP, kMargin, kMargin,
       kWidth - 2 * kMargin, static_cast<int16_t>(textH)},
      {static_cast<int16_t>(IDOK), "BUTTON", "Close", kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
       kWidth - kMargin - kButtonWidth, static_cast<int16_t>(kHeight - kMargin - kButtonHeight), kButtonWidth,
       kButtonHeight},
  };
  // A named string, because the template keeps only a pointer to its characters until the window
  // is made.
  const std::string caption = Caption(topic);
  res::DialogResource t{};
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = kWidth;
  t.cy = kHeight;
  t.caption = caption.c_str();
  t.fontName = "MS Sans Serif";
  t.pointSize = 8;
  t.items = items;
  t.itemCount = static_cast<uint16_t>(std::size(items));
  // An owner must be a top-level window, so a control's handle is traded for its top level. A dead
  // or zero handle gives a window without an owner.
  const HWND owner = hwnd && IsWindow(hwnd) ? windows::TopLevelOf(hwnd) : HWND{0};
  const HINSTANCE inst = owner ? GetWindowWord(owner, GWW_HINSTANCE) : HINSTANCE{0};
  return dialog::CreateModeless(inst, t, owner, WindowProc, reinterpret_cast<LPARAM>(&topic));
}

// The file's own name: a path before it does not count.
std::string_view BaseName(std::string_view file) {
  // "C:\DOCS\APP.HLP" gives "APP.HLP", and "A:APP.HLP" does too, since the colon counts as a
  // separator.
  const size_t slash = file.find_last_of("/\\:");
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

}  // namespace

// TRUE when the request was carried out. An unknown command, file or topic returns FALSE before
// the window is touched, so help that is already open stays as it was.
BOOL Engine(HWND hwnd, LPCSTR file, UINT command, DWORD data) {
  // Succeeds even with no window open, and looks at neither `file` nor `data`.
  if (command == HELP_QUIT) {
    if (state().window) DestroyWindow(state().window);
    return TRUE;
  }
  if (command != HELP_CONTEXT && command != kHelpIndex) return FALSE;
  const std::string name(BaseName(file ? file : ""));
  const res::HelpFileResource* f = res::FindHelpFile(name.c_str());
  if (!f) return FALSE;
  const std::string_view text(f->text, f->size);
  // `data` is the topic's number for HELP_CONTEXT and is ignored for the index.
  const std::optional<Topic> topic = command == HELP_CONTEXT ? FindTopic(text, data) : FirstTopic(text);
  if (!topic) return FALSE;
  // One help window serves every caller: it is refilled and brought forward, and keeps the owner
  // it was opened with. IsWindow guards against a handle whose window no longer exists.
  if (state().window && IsWindow(state().window)) {
    ShowTopic(state().window, *topic);
    SetActiveWindow(state().window);
    return TRUE;
  }
  state().window = Open(hwnd, *topic);
  return state().window ? TRUE : FALSE;
}

HWND Window() { return state().window; }

// The title and each block's text joined by line breaks, without the marks or the wrapping; empty
// when no help is open.
std::string ShownText() {
  const View* v = state().window ? ViewOf(GetDlgItem(state().window, kTextId)) : nullptr;
  if (!v) return "";
  std::string text = v->topic.title;
  for (const Block& b : v->topic.blocks) text += "\n" + b.text;
  return text;
}

int Scroll() {
  const View* v = state().window ? ViewOf(GetDlgItem(state().window, kTextId)) : nullptr;
  return v ? v->scroll : 0;
}

// Measured afresh from the view's present size and font; 0 when no help is open or the topic fits.
int MaxScroll() {
  const HWND view = state().window ? GetDlgItem(state().window, kTextId) : HWND{0};
  const View* v = ViewOf(view);
  return v ? MaxScrollOf(view, *v) : 0;
}

}  // namespace win16::help
