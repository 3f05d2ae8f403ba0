#include "platform/user/controls/common.h"

#include <string>

#include "platform/user/look.h"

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
  Fill(hdc, Rect(r.left, r.top + t, r.left + t, r.bottom - t), colour);
  Fill(hdc, Rect(r.right - t, r.top + t, r.right, r.bottom - t), colour);
}

void FocusMark(HDC hdc, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const HBRUSH brush = CreateSolidBrush(look::kWindowText);
  auto dot = [&](int x, int y) {
    const RECT px = Rect(x, y, x + 1, y + 1);
    FillRect(hdc, &px, brush);
  };
  // Every other pixel, counted around the rectangle so the corners meet.
  for (int x = r.left; x < r.right; x += 2) {
    dot(x, r.top);
    dot(x, r.bottom - 1);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    dot(r.left, y);
    dot(r.right - 1, y);
  }
  DeleteObject(brush);
}

void ButtonFace(HDC hdc, const RECT& r, bool pressed) {
  Fill(hdc, r, look::kButtonFace);
  if (pressed) {
    Fill(hdc, Rect(r.left, r.top, r.right, r.top + 1), look::kButtonShadow);
    Fill(hdc, Rect(r.left, r.top, r.left + 1, r.bottom), look::kButtonShadow);
    return;
  }
  // Light from the top left: one pixel of highlight, two of shadow.
  Fill(hdc, Rect(r.left, r.top, r.right - 1, r.top + 1), look::kButtonHighlight);
  Fill(hdc, Rect(r.left, r.top, r.left + 1, r.bottom - 1), look::kButtonHighlight);
  Fill(hdc, Rect(r.left, r.bottom - 2, r.right, r.bottom), look::kButtonShadow);
  Fill(hdc, Rect(r.right - 2, r.top, r.right, r.bottom), look::kButtonShadow);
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
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)), MAKELPARAM(control, code));
}

}  // namespace win16::controls
