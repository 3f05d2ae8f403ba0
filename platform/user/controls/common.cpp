/*
 * Draws the controls' flat parts as solid rectangles and wraps text output and parent
 * notification. Frame and ButtonFace are built from calls to Fill, which skips empty or inverted
 * rectangles. Brushes last for a single call, and Text puts back the two DC settings it changes.
 */
#include "platform/user/controls/common.h"

#include <string>

#include <algorithm>

#include "platform/user/look.h"
#include "platform/user/scale.h"

namespace win16::controls {

void Fill(HDC hdc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC hdc, const RECT& r, COLORREF colour, int thickness) {
  const int t = thickness;
  Fill(hdc, Rect(r.left, r.top, r.right, r.top + t), colour);
  Fill(hdc, Rect(r.left, r.bottom - t, r.right, r.bottom), colour);
  // The sides run between the top and bottom strips: in a 10 by 10 box with t = 1 they cover rows
  // 1 to 8.
  Fill(hdc, Rect(r.left, r.top + t, r.left + t, r.bottom - t), colour);
  Fill(hdc, Rect(r.right - t, r.top + t, r.right, r.bottom - t), colour);
}

void FocusMark(HDC hdc, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const HBRUSH brush = CreateSolidBrush(look::kWindowText);
  const int d = look::Line();  // a dot is a rule's width square
  auto dot = [&](int x, int y) {
    // Clipped so the last dot stays inside: with d = 2 and a width of 9, dots start at 0, 4 and 8,
    // and the last is one pixel wide.
    const RECT px = Rect(x, y, std::min<int>(x + d, r.right), std::min<int>(y + d, r.bottom));
    FillRect(hdc, &px, brush);
  };
  // Every other dot, counted around the rectangle so the corners meet.
  for (int x = r.left; x < r.right; x += 2 * d) {
    dot(x, r.top);
    // The max keeps this row from starting above `r` when it is lower than one dot.
    dot(x, std::max<int>(r.top, r.bottom - d));
  }
  for (int y = r.top; y < r.bottom; y += 2 * d) {
    dot(r.left, y);
    dot(std::max<int>(r.left, r.right - d), y);
  }
  DeleteObject(brush);
}

void ButtonFace(HDC hdc, const RECT& r, bool pressed) {
  Fill(hdc, r, look::kButtonFace);
  const int one = look::Line(), two = scale::Px(2);
  if (pressed) {
    Fill(hdc, Rect(r.left, r.top, r.right, r.top + one), look::kButtonShadow);
    Fill(hdc, Rect(r.left, r.top, r.left + one, r.bottom), look::kButtonShadow);
    return;
  }
  // Light from the top left: one rule of highlight, two of shadow.
  Fill(hdc, Rect(r.left, r.top, r.right - one, r.top + one), look::kButtonHighlight);
  Fill(hdc, Rect(r.left, r.top, r.left + one, r.bottom - one), look::kButtonHighlight);
  // Drawn after the highlight, so shadow wins where the two overlap at the top right and bottom
  // left corners.
  Fill(hdc, Rect(r.left, r.bottom - two, r.right, r.bottom), look::kButtonShadow);
  Fill(hdc, Rect(r.right - two, r.top, r.right, r.bottom), look::kButtonShadow);
}

HFONT FontOrDefault(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

int Text(HDC hdc, std::string_view text, RECT& r, UINT format, COLORREF colour) {
  const std::string copy(text);  // DrawText wants a terminated string it may read to the end
  const INT oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(hdc, colour);
  const int height = DrawText(hdc, copy.c_str(), static_cast<INT>(copy.size()), &r, format);
  SetTextColor(hdc, oldColour);
  SetBkMode(hdc, oldMode);
  return height;
}

void Notify(HWND control, WORD code) {
  const HWND parent = GetParent(control);
  if (!parent) return;
  // SendMessage returns only after the parent has handled the code, and that handler may destroy
  // the control, so callers must look up their state again afterwards.
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)), MAKELPARAM(control, code));
}

}  // namespace win16::controls
