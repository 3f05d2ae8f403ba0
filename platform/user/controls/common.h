// Internal: what the three control classes share: drawing over the GDI
// calls, notifying the parent, and the reset of their state.
#pragma once

#include <string_view>

#include "platform/win16.h"

namespace win16::controls {

// A RECT from plain ints (the 16-bit fields narrow them).
constexpr RECT Rect(int left, int top, int right, int bottom) {
  return {static_cast<INT>(left), static_cast<INT>(top), static_cast<INT>(right), static_cast<INT>(bottom)};
}

// Fills with one colour (a COLORREF) through a brush made for the purpose.
void Fill(HDC hdc, const RECT& r, COLORREF colour);
// A frame `thickness` pixels wide just inside `r`.
void Frame(HDC hdc, const RECT& r, COLORREF colour, int thickness = 1);
// A focus mark: a dotted rectangle a rule wide just inside `r`.
void FocusMark(HDC hdc, const RECT& r);
// The raised (or, pressed, the sunken) face of a push button inside `r`,
// its bevels at the display's scale.
void ButtonFace(HDC hdc, const RECT& r, bool pressed);

// The control's font, or the system font when none was given.
HFONT FontOrDefault(HFONT font);

// Text through DrawText in `colour` on a transparent background; the height
// of the text. `r` is updated with DT_CALCRECT.
int Text(HDC hdc, std::string_view text, RECT& r, UINT format, COLORREF colour);

// Sends WM_COMMAND with a notification code to the control's parent.
void Notify(HWND control, WORD code);

}  // namespace win16::controls
