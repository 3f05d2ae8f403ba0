// Internal: what needs painting, and the WM_PAINT messages the loop makes
// when nothing else is waiting.
#pragma once

#include "platform/win16.h"

namespace win16::paint {

void InvalidateTree(HWND hwnd);    // the window and everything inside it
void InvalidateFrame(HWND hwnd);   // its caption and border
void InvalidateBehind(HWND hwnd);  // what the window covered inside its parent
void SurfaceResized(HWND hwnd);    // a top-level window changed size
// A WM_PAINT for a window of `hwnd` (0: any) that needs painting; frames are
// drawn on the way. Parents come before their children.
bool Next(MSG* out, HWND hwnd);

}  // namespace win16::paint
