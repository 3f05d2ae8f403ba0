// BUTTON: push buttons, check boxes and group boxes. A press (the left button
// held inside, or Space held) shows the button pushed; letting go inside, or
// releasing Space, is a click: auto check boxes toggle, then BN_CLICKED goes
// to the parent.
#include <algorithm>
#include <map>
#include <string>

#include "platform/user/controls/common.h"
#include "platform/layer.h"
#include "platform/user/controls/controls.h"
#include "platform/user/look.h"
#include "platform/user/scale.h"

namespace win16::controls {
namespace {

// The low four bits of the style hold the button type as one number, so types are compared with
// ==, never tested as bits. BS_LEFTTEXT lies outside the mask and is read from the window style
// when painting.
constexpr UINT kTypeMask = 0x0F;
// BM_GETSTATE's bits beside the check state.
constexpr LRESULT kStatePushed = 0x04;
// The check state takes 0 to 2, so these two bits never overlap it: checked, pushed and focused
// together give 1 + 4 + 8 = 13.
constexpr LRESULT kStateFocused = 0x08;
constexpr int kBoxSize = 13;  // the square of a check box
constexpr int kBoxGap = 5;    // between the square and the text

// Measures below are at 96 dpi; this gives them at the display's scale.
int P(int pixels) { return scale::Px(pixels); }

// A map keeps its entries in place when others come or go, so a Button pointer stays valid until
// that window's own entry is erased.
std::map<HWND, Button>& Buttons() { return layer().controls.buttons; }

Button* Find(HWND hwnd) {
  auto it = Buttons().find(hwnd);
  return it == Buttons().end() ? nullptr : &it->second;
}

bool IsPush(UINT type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON; }
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool TakesInput(HWND hwnd, const Button& b) { return b.type != BS_GROUPBOX && IsWindowEnabled(hwnd); }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

COLORREF TextColour(HWND hwnd) { return IsWindowEnabled(hwnd) ? look::kWindowText : look::kGrayText; }

// The button's own response to a click comes first, then the parent hears of it.
void Click(HWND hwnd) {
  Button* b = Find(hwnd);
  if (!b) return;
  switch (b->type) {
    case BS_AUTOCHECKBOX: b->check = b->check ? 0 : 1; break;
    // Cycles through unchecked, checked and indeterminate: 0, 1, 2, and then (2 + 1) % 3 = 0
    // again.
    case BS_AUTO3STATE: b->check = static_cast<WORD>((b->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: b->check = 1; break;
    default: break;
  }
  Redraw(hwnd);
  // Must stay last: the parent may destroy the button while handling the click, which would leave
  // `b` dangling.
  Notify(hwnd, BN_CLICKED);
}

// Ends a press by mouse or keyboard without clicking, and does nothing harmful when there is none.
// Callers that want a click decide on it themselves and call Click afterwards, so cancelling and
// completing a press share this path.
void EndPress(HWND hwnd, Button& b) {
  if (b.tracking) {
    b.tracking = false;
    // The capture may already belong to another window, and releasing it then would break that
    // window's own drag.
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  b.spaceDown = false;
  if (b.pushed) {
    b.pushed = false;
    Redraw(hwnd);
  }
}

// The rectangle the text takes when drawn with `format` inside `area`, for the focus mark.
RECT TextBox(HDC hdc, const std::string& text, const RECT& area, UINT format) {
  RECT r = area;
  // The centring flags are removed so that DT_CALCRECT yields only the size, and the position is
  // worked out below. Text 40 wide centred in an area from 0 to 100 starts at (100 - 40) / 2 = 30.
  DrawText(hdc, text.c_str(), static_cast<INT>(text.size()), &r, (format & ~(DT_CENTER | DT_VCENTER)) | DT_CALCRECT);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  int left = area.left;
  if (format & DT_CENTER) left = area.left + (area.right - area.left - w) / 2;
  const int top = area.top + (area.bottom - area.top - h) / 2;
  return Rect(left, top, left + w, top + h);
}

std::string TitleOf(HWND hwnd) {
  char buf[256];
  const INT n = GetWindowText(hwnd, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void PaintPush(HWND hwnd, HDC hdc, const Button& b, const RECT& rc) {
  const int frame = P(b.type == BS_DEFPUSHBUTTON ? 2 : 1);
  const int line = look::Line();
  Frame(hdc, rc, look::kFrame, frame);
  // The outer frame's corners are left off, which rounds the button a little.
  for (const int x : {rc.left + 0, rc.right - line}) {
    // Adding 0 widens the 16-bit INT to int, so that both entries of each braced list have the
    // same type, as the loop requires.
    for (const int y : {rc.top + 0, rc.bottom - line}) Fill(hdc, Rect(x, y, x + line, y + line), look::kWindow);
  }
  const RECT face = Rect(rc.left + frame, rc.top + frame, rc.right - frame, rc.bottom - frame);
  ButtonFace(hdc, face, b.pushed);

  const std::string text = TitleOf(hwnd);
  const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  RECT area = Rect(face.left + P(2), face.top + P(1), face.right - P(3), face.bottom - P(2));
  // Both edges move by the same amount, so the label shifts down and right with the pushed face
  // but keeps its size.
  if (b.pushed) area = Rect(area.left + line, area.top + line, area.right + line, area.bottom + line);
  // Text gets a copy, so `area` is unchanged when TextBox measures from it for the focus mark.
  RECT drawn = area;
  Text(hdc, text, drawn, format, TextColour(hwnd));
  if (b.focused && !text.empty()) {
    const RECT t = TextBox(hdc, text, area, format);
    // The mark is a little larger than the text but is held inside the face, so a long label
    // cannot push it over the button's frame.
    FocusMark(hdc, Rect(std::max<int>(t.left - P(2), face.left + P(1)), std::max<int>(t.top - P(1), face.top + P(1)),
                        std::min<int>(t.right + P(2), face.right - P(2)),
                        std::min<int>(t.bottom + P(1), face.bottom - P(2))));
  }
}

// A disc of a radio button, row by row.
void Disc(HDC hdc, int x, int y, int size, COLORREF colour) {
  const double r = size / 2.0;
  for (int row = 0; row < size; ++row) {
    const double dy = row + 0.5 - r;
    const double half = r * r - dy * dy;
    if (half <= 0) continue;
    int span = 0;
    while ((span + 0.5) * (span + 0.5) <= half) ++span;
    const int cx = x + size / 2;
    Fill(hdc, Rect(cx - span, y + row, cx + span + (size % 2), y + row + 1), colour);
  }
}

void PaintCheck(HWND hwnd, HDC hdc, const Button& b, const RECT& rc) {
  Fill(hdc, rc, look::kWindow);
  const bool leftText = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
  // The square shrinks to the control's height when that is smaller, so it is not cut off at the
  // top and bottom.
  const int size = std::min<int>(P(kBoxSize), rc.bottom - rc.top);
  const int line = look::Line();
  const int bx = leftText ? rc.right - size : rc.left;
  const int by = rc.top + (rc.bottom - rc.top - size) / 2;
  const RECT box = Rect(bx, by, bx + size, by + size);
  const COLORREF ink = TextColour(hwnd);
  const COLORREF inside = b.pushed ? look::kButtonFace : look::kWindow;
  if (IsRadio(b.type)) {
    Disc(hdc, bx, by, size, ink);
    Disc(hdc, bx + line, by + line, size - 2 * line, inside);
    if (b.check) Disc(hdc, bx + P(3), by + P(3), size - 2 * P(3), ink);
  } else {
    Fill(hdc, box, inside);
    Frame(hdc, box, ink, line);
    const int inset = P(2);
    if (b.check == 1) {
      for (int i = inset; i < size - inset; ++i) {  // a cross, corner to corner, a rule wide
        const int end = std::min(i + line, size - inset);
        Fill(hdc, Rect(bx + i, by + i, bx + end, by + i + 1), ink);
        Fill(hdc, Rect(bx + size - end, by + i, bx + size - i, by + i + 1), ink);
      }
    } else if (b.check == 2) {
      Fill(hdc, Rect(bx + inset, by + inset, bx + size - inset, by + size - inset), look::kButtonShadow);
    }
  }

  const std::string text = TitleOf(hwnd);
  const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  const RECT area = leftText ? Rect(rc.left, rc.top, bx - P(kBoxGap), rc.bottom)
                             : Rect(bx + size + P(kBoxGap), rc.top, rc.right, rc.bottom);
  RECT drawn = area;
  Text(hdc, text, drawn, format, ink);
  if (b.focused && !text.empty()) {
    const RECT t = TextBox(hdc, text, area, format);
    FocusMark(hdc, Rect(t.left - line, std::max<int>(t.top - line, rc.top), std::min<int>(t.right + line, rc.right),
                        std::min<int>(t.bottom + line, rc.bottom)));
  }
}

// A frame with its title set into the top edge. Only the frame and the title
// are drawn: the controls inside the group are the group box's siblings.
void PaintGroup(HWND hwnd, HDC hdc, const RECT& rc) {
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  // The top edge runs through the middle of the title: with a text height of 16, the frame starts
  // 8 below the top of the control.
  const int top = rc.top + tm.tmHeight / 2;
  // The title's band is cleared so a shorter new title leaves nothing behind.
  Fill(hdc, Rect(rc.left, rc.top, rc.right, std::min<int>(rc.top + tm.tmHeight, rc.bottom)), look::kWindow);
  Frame(hdc, Rect(rc.left, top, rc.right, rc.bottom), look::kFrame, look::Line());
  const std::string text = TitleOf(hwnd);
  if (text.empty()) return;
  RECT area = Rect(rc.left + P(8), rc.top, rc.right - P(8), rc.top + tm.tmHeight);
  const RECT t = TextBox(hdc, text, area, DT_LEFT | DT_SINGLELINE);
  // Drawn over the finished frame to open a gap for the title, so the order of frame, gap and text
  // matters. The right end stops one line short of the edge, which keeps a long title from erasing
  // the frame's right side.
  Fill(hdc, Rect(t.left - P(2), t.top, std::min<int>(t.right + P(2), rc.right - look::Line()), t.bottom), look::kWindow);
  Text(hdc, text, area, DT_LEFT | DT_SINGLELINE, TextColour(hwnd));
}

void Paint(HWND hwnd, Button& b) {
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  const HGDIOBJ oldFont = SelectObject(hdc, FontOrDefault(b.font));
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (b.type == BS_GROUPBOX) PaintGroup(hwnd, hdc, rc);
  else if (IsCheck(b.type) || IsRadio(b.type)) PaintCheck(hwnd, hdc, b, rc);
  else PaintPush(hwnd, hdc, b, rc);
  // The previous font goes back before EndPaint gives up the context, so the button's font is not
  // left selected in it.
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT DlgCode(const Button& b) {
  if (b.type == BS_GROUPBOX) return DLGC_STATIC;
  // Tested before IsPush, which is also true for the default button and would report it as an
  // ordinary one.
  if (b.type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (IsPush(b.type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadio(b.type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  return DLGC_BUTTON;
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // While the mouse is captured the pointer may be left of or above the button, so each half is
  // read as signed: 0xFFFF is -1. The right and bottom edges are outside: a width of 80 accepts 0
  // to 79.
  const auto x = static_cast<INT>(LOWORD(static_cast<uint32_t>(lParam)));
  const auto y = static_cast<INT>(HIWORD(static_cast<uint32_t>(lParam)));
  return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

// Keeps one Button record per window, from WM_CREATE to WM_NCDESTROY; messages outside that span
// go straight to DefWindowProc. A press sets `pushed` along with `tracking` for the mouse or
// `spaceDown` for the keyboard, and ends through EndPress, with Click following only on a proper
// release.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Buttons()[hwnd].type = static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE)) & kTypeMask;
    return 0;
  }
  Button* b = Find(hwnd);
  if (!b) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      if (GetCapture() == hwnd) ReleaseCapture();
      // `b` points into the erased entry from here on and must not be used again.
      Buttons().erase(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DlgCode(*b);
    case WM_SETFONT:
      b->font = static_cast<HFONT>(wParam);
      if (LOWORD(static_cast<uint32_t>(lParam))) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return b->font;
    case WM_SETTEXT: {
      // The default handling stores the new text first, so the repaint asked for next shows it.
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_ENABLE:
      // Disabling the button in mid-press drops the press, so a later release does not click.
      if (!wParam) EndPress(hwnd, *b);
      Redraw(hwnd);
      return 0;
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(hwnd);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      EndPress(hwnd, *b);
      Redraw(hwnd);
      return 0;
    case WM_CANCELMODE:
      EndPress(hwnd, *b);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!TakesInput(hwnd, *b)) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!(b = Find(hwnd))) return 0;  // the focus change may have ended it
      SetCapture(hwnd);
      b->tracking = true;
      b->pushed = true;
      Redraw(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button lets it up and dragging back pushes it again, while `tracking`
      // stays set throughout. It is redrawn only when that state changes, not on every move.
      if (b->tracking && b->pushed != Inside(hwnd, lParam)) {
        b->pushed = !b->pushed;
        Redraw(hwnd);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!b->tracking) return 0;
      const bool click = Inside(hwnd, lParam);
      // The press ends before the click is reported, so the parent's handler runs with the capture
      // released and the button up, even if it opens a dialog.
      EndPress(hwnd, *b);
      if (click) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; `spaceDown` lets only the first one start the press.
      if (wParam == VK_SPACE && TakesInput(hwnd, *b) && !b->spaceDown) {
        b->spaceDown = true;
        b->pushed = true;
        Redraw(hwnd);
      }
      return 0;
    case WM_KEYUP:
      // A release counts only if the press began here, so Space pressed in another window and let
      // go in this one does not click.
      if (wParam == VK_SPACE && b->spaceDown) {
        EndPress(hwnd, *b);
        Click(hwnd);
      }
      return 0;
    case BM_GETCHECK:
      return b->check;
    case BM_SETCHECK:
      if (IsCheck(b->type) || IsRadio(b->type)) {
        const bool threeState = b->type == BS_3STATE || b->type == BS_AUTO3STATE;
        // Any nonzero value means checked, except 2 on a three-state box: a plain check box sent 2
        // stores 1, and a three-state box sent 5 also stores 1.
        const WORD check = wParam == 0 ? 0 : (threeState && wParam == 2) ? 2 : 1;
        if (check != b->check) {
          b->check = check;
          Redraw(hwnd);
        }
      }
      return 0;
    case BM_GETSTATE:
      return b->check | (b->pushed ? kStatePushed : 0) | (b->focused ? kStateFocused : 0);
    case BM_SETSTATE:
      // Changes only the look: neither `tracking` nor `spaceDown` is set, so no click follows from
      // it.
      if (b->pushed != (wParam != 0)) {
        b->pushed = wParam != 0;
        Redraw(hwnd);
      }
      return 0;
    case BM_SETSTYLE: {
      b->type = wParam & kTypeMask;
      const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // Only the type bits are replaced: style 0x50010000 with type 1 becomes 0x50010001. The
      // window style and the record must agree, since painting reads the type from the record and
      // BS_LEFTTEXT from the style.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~kTypeMask) | b->type));
      if (LOWORD(static_cast<uint32_t>(lParam))) Redraw(hwnd);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers everything a button shows
    case WM_PAINT:
      Paint(hwnd, *b);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win16::controls
