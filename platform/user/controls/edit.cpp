// EDIT: a single-line text box. It holds the text, a caret and a selection
// (edit_buffer.h does the editing), draws them, and tells its parent of every
// change. Without ES_AUTOHSCROLL it takes only what its width shows; with it
// the view follows the caret.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/kernel/ansi.h"
#include "platform/layer.h"
#include "platform/user/controls/common.h"
#include "platform/user/controls/controls.h"
#include "platform/user/controls/edit_buffer.h"
#include "platform/user/look.h"
#include "platform/user/scale.h"

namespace win16::controls {
namespace {

constexpr int kMargin = 2;          // pixels between the client edge and the text, at 96 dpi
constexpr char kMaskChar = '*';

std::map<HWND, Edit>& Edits() { return layer().controls.edits; }

Edit* Find(HWND hwnd) {
  auto it = Edits().find(hwnd);
  return it == Edits().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// What the box shows for its text: the text itself, or one mask per character.
std::string Shown(HWND hwnd, std::string_view text) {
  if (StyleOf(hwnd) & ES_PASSWORD) return std::string(text.size(), kMaskChar);
  return std::string(text);
}

// A drawing context with the edit's font, for measuring outside WM_PAINT.
class Measure {
 public:
  Measure(HWND hwnd, HFONT font) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {
    old_ = SelectObject(hdc_, FontOrDefault(font));
  }
  ~Measure() {
    SelectObject(hdc_, old_);
    ReleaseDC(hwnd_, hdc_);
  }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;

  int Width(std::string_view s) const {
    if (s.empty()) return 0;
    return LOWORD(GetTextExtent(hdc_, s.data(), static_cast<INT>(s.size())));
  }
  HDC Dc() const { return hdc_; }

 private:
  HWND hwnd_;
  HDC hdc_;
  HGDIOBJ old_;
};

// Where text goes inside the client area.
RECT TextArea(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int margin = scale::Px(kMargin);
  return Rect(rc.left + margin, rc.top, std::max<int>(rc.left + margin, rc.right - margin), rc.bottom);
}

int AreaWidth(HWND hwnd) {
  const RECT r = TextArea(hwnd);
  return r.right - r.left;
}

// ES_CENTER and ES_RIGHT place a text that is narrower than the box.
int AlignOffset(HWND hwnd, int textWidth) {
  const int room = AreaWidth(hwnd) - textWidth;
  if (room <= 0) return 0;
  const DWORD style = StyleOf(hwnd);
  if (style & ES_RIGHT) return room - 1;
  if (style & ES_CENTER) return room / 2;
  return 0;
}

// Keeps the caret in view, moving the text a third of the box at a time so
// that typing does not scroll at every character.
void ScrollToCaret(HWND hwnd, Edit& e) {
  if (!(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
    e.scroll = 0;
    return;
  }
  const Measure m(hwnd, e.font);
  const std::string shown = Shown(hwnd, e.buf.Text());
  const int width = AreaWidth(hwnd);
  const int caretX = m.Width(std::string_view(shown).substr(0, e.buf.Caret()));
  const int total = m.Width(shown);
  if (caretX - e.scroll > width - 1) e.scroll = caretX - width * 2 / 3;
  if (caretX < e.scroll) e.scroll = caretX - width / 3;
  e.scroll = std::min(e.scroll, std::max(0, total - width + 1));  // no blank run after the end
  e.scroll = std::max(e.scroll, 0);
}

// The character boundary nearest to client x.
size_t HitTest(HWND hwnd, const Edit& e, int x) {
  const Measure m(hwnd, e.font);
  const std::string shown = Shown(hwnd, e.buf.Text());
  const int origin = TextArea(hwnd).left - e.scroll + AlignOffset(hwnd, m.Width(shown));
  size_t best = 0;
  int bestDistance = std::abs(x - origin);
  for (size_t i = 1; i <= shown.size(); ++i) {
    const int d = std::abs(x - origin - m.Width(std::string_view(shown).substr(0, i)));
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// After every change of the text: the window's title follows it, the parent
// hears EN_UPDATE before the box is redrawn and EN_CHANGE after.
void Changed(HWND hwnd) {
  Edit* e = Find(hwnd);
  if (!e) return;
  // A password's title stays empty: WM_GETTEXT is answered from the buffer,
  // and a second, unwiped copy of the secret would outlive the box.
  if (!(StyleOf(hwnd) & ES_PASSWORD)) {
    const std::string text(e->buf.Text());
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  Notify(hwnd, EN_UPDATE);
  if (!(e = Find(hwnd))) return;
  ScrollToCaret(hwnd, *e);
  Redraw(hwnd);
  Notify(hwnd, EN_CHANGE);
}

char Cased(HWND hwnd, char c) {
  const DWORD style = StyleOf(hwnd);
  if (style & ES_UPPERCASE) return static_cast<char>(ansi::ToUpper(static_cast<uint8_t>(c)));
  if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') return static_cast<char>(c + ('a' - 'A'));
  return c;
}

void Type(HWND hwnd, Edit& e, uint8_t ch) {
  if (ch < 0x20 || ch == 0x7F) return;  // control keys are WM_KEYDOWN's business
  if (StyleOf(hwnd) & ES_READONLY) return;
  const std::string s(1, Cased(hwnd, static_cast<char>(ch)));
  const size_t size = e.buf.Text().size() - (e.buf.SelEnd() - e.buf.SelStart()) + s.size();
  bool refused = size > e.limit;
  if (!refused && !(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
    const Measure m(hwnd, e.font);
    // A password is measured by its masks alone, so no copy of it is made.
    const std::string shown = (StyleOf(hwnd) & ES_PASSWORD) ? std::string(size, kMaskChar) : e.buf.WithInsert(s);
    refused = m.Width(shown) > AreaWidth(hwnd);
  }
  if (refused) {
    Notify(hwnd, EN_MAXTEXT);
    return;
  }
  e.buf.Insert(s);
  Changed(hwnd);
}

void Key(HWND hwnd, Edit& e, WORD vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
  switch (vk) {
    case VK_LEFT:
    case VK_UP: e.buf.Left(shift); break;
    case VK_RIGHT:
    case VK_DOWN: e.buf.Right(shift); break;
    case VK_HOME: e.buf.Home(shift); break;
    case VK_END: e.buf.End(shift); break;
    case VK_BACK:
      if (!readOnly && e.buf.DeleteBack()) Changed(hwnd);
      return;
    case VK_DELETE:
      if (!readOnly && e.buf.DeleteForward()) Changed(hwnd);
      return;
    default: return;
  }
  ScrollToCaret(hwnd, e);
  Redraw(hwnd);
}

void Paint(HWND hwnd, const Edit& e) {
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  Fill(hdc, rc, look::kWindow);
  const HGDIOBJ oldFont = SelectObject(hdc, FontOrDefault(e.font));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  auto width = [&](std::string_view s) {
    return s.empty() ? 0 : LOWORD(GetTextExtent(hdc, s.data(), static_cast<INT>(s.size())));
  };

  const bool enabled = IsWindowEnabled(hwnd);
  const std::string shown = Shown(hwnd, e.buf.Text());
  const RECT area = TextArea(hwnd);
  const int x0 = area.left - e.scroll + AlignOffset(hwnd, width(shown));
  const int y = rc.top + std::max(0, (rc.bottom - rc.top - tm.tmHeight) / 2);
  const INT oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(hdc, enabled ? look::kWindowText : look::kGrayText);
  TextOut(hdc, static_cast<INT>(x0), static_cast<INT>(y), shown.c_str(), static_cast<INT>(shown.size()));

  const bool showSelection = e.buf.HasSelection() && (e.focused || (StyleOf(hwnd) & ES_NOHIDESEL));
  if (showSelection) {
    const std::string_view all(shown);
    const std::string_view picked = all.substr(e.buf.SelStart(), e.buf.SelEnd() - e.buf.SelStart());
    const int sx = x0 + width(all.substr(0, e.buf.SelStart()));
    Fill(hdc, Rect(sx, y, sx + width(picked), y + tm.tmHeight), look::kCaption);
    SetTextColor(hdc, look::kCaptionText);
    TextOut(hdc, static_cast<INT>(sx), static_cast<INT>(y), picked.data(), static_cast<INT>(picked.size()));
  }
  SetTextColor(hdc, oldColour);
  SetBkMode(hdc, oldMode);
  // Scrolled text stops at the margins.
  Fill(hdc, Rect(rc.left, rc.top, area.left, rc.bottom), look::kWindow);
  Fill(hdc, Rect(area.right, rc.top, rc.right, rc.bottom), look::kWindow);

  if (e.focused && enabled && !e.buf.HasSelection()) {
    const int cx = x0 + width(std::string_view(shown).substr(0, e.buf.Caret()));
    Fill(hdc, Rect(cx, y, cx + look::Line(), y + tm.tmHeight), look::kWindowText);
  }
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

INT ClientX(LPARAM lParam) { return static_cast<INT>(LOWORD(static_cast<uint32_t>(lParam))); }

LRESULT SetText(HWND hwnd, LPARAM lParam) {
  Edit* e = Find(hwnd);
  e->buf.SetText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
  e->scroll = 0;
  Changed(hwnd);
  return TRUE;
}

LRESULT GetText(const Edit& e, WPARAM size, LPARAM lParam) {
  if (size == 0 || lParam == 0) return 0;
  const size_t n = std::min<size_t>(e.buf.Text().size(), size - 1u);
  auto* out = reinterpret_cast<char*>(lParam);
  e.buf.Text().copy(out, n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    Edits()[hwnd].buf.SetText(cs && cs->lpszName ? cs->lpszName : "");
    return 0;
  }
  Edit* e = Find(hwnd);
  if (!e) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      if (GetCapture() == hwnd) ReleaseCapture();
      Edits().erase(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      return SetText(hwnd, lParam);
    case WM_GETTEXT:
      return GetText(*e, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e->buf.Text().size());
    case WM_SETFONT:
      e->font = static_cast<HFONT>(wParam);
      ScrollToCaret(hwnd, *e);
      if (LOWORD(static_cast<uint32_t>(lParam))) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return e->font;
    case WM_SETFOCUS:
      e->focused = true;
      Redraw(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      if (e->dragging && GetCapture() == hwnd) ReleaseCapture();
      e->dragging = false;
      Redraw(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_CHAR:
      if (IsWindowEnabled(hwnd)) Type(hwnd, *e, static_cast<uint8_t>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (IsWindowEnabled(hwnd)) Key(hwnd, *e, wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      if (!IsWindowEnabled(hwnd)) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!(e = Find(hwnd))) return 0;
      e->buf.MoveTo(HitTest(hwnd, *e, ClientX(lParam)), (wParam & MK_SHIFT) != 0);
      e->dragging = true;
      SetCapture(hwnd);
      ScrollToCaret(hwnd, *e);
      Redraw(hwnd);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd)) return 0;
      e->buf.Select(0, e->buf.Text().size());
      Redraw(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (e->dragging) {
        e->buf.MoveTo(HitTest(hwnd, *e, ClientX(lParam)), true);
        ScrollToCaret(hwnd, *e);
        Redraw(hwnd);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (e->dragging && GetCapture() == hwnd) ReleaseCapture();
      e->dragging = false;
      return 0;
    case EM_GETSEL:
      return MAKELPARAM(static_cast<WORD>(std::min<size_t>(e->buf.SelStart(), 0xFFFF)),
                        static_cast<WORD>(std::min<size_t>(e->buf.SelEnd(), 0xFFFF)));
    case EM_SETSEL: {
      const WORD start = LOWORD(static_cast<uint32_t>(lParam));
      const WORD end = HIWORD(static_cast<uint32_t>(lParam));
      if (start == 0xFFFF) e->buf.Deselect();  // -1: no selection, the caret stays
      else e->buf.Select(start, end == 0xFFFF ? e->buf.Text().size() : end);
      ScrollToCaret(hwnd, *e);
      Redraw(hwnd);
      return TRUE;
    }
    case EM_LIMITTEXT:
      e->limit = wParam ? wParam : kMaxText;
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers everything an edit shows
    case WM_PAINT:
      Paint(hwnd, *e);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win16::controls
