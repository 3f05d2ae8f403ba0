// Internal: the caption and frame that the layer draws around top-level
// windows, and clicks on them.
#pragma once

#include "platform/win16.h"

namespace win16::nonclient {

// Draws the caption, system-menu box and frame of `hwnd` into its surface.
void Draw(HWND hwnd);
// A click of the left button at screen point `pt` on `hwnd`'s caption or
// frame; true when the click was taken there (the system-menu box closes).
bool HandleClick(HWND hwnd, POINT pt);
// The system-menu box, in screen coordinates (empty when the window has none).
RECT SystemBox(HWND hwnd);

}  // namespace win16::nonclient
