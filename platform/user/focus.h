// Internal: the keyboard focus, the active window and mouse capture.
#pragma once

#include "platform/win16.h"

namespace win16::focus {

// Called by DestroyWindow before the window goes, and after.
void OnDestroy(HWND hwnd);
void AfterDestroy(HWND hwnd);
void Reset();

}  // namespace win16::focus
