// Internal: the keyboard focus, the active window and mouse capture.
#pragma once

#include "platform/win16.h"

namespace win16::focus {

// Called by DestroyWindow before the window goes, and after.
void OnDestroy(HWND hwnd);
void AfterDestroy(HWND hwnd);

// Which windows have the focus, the activation and the capture.
struct State {
  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;
  HWND ownerOfGone = 0;       // who takes the activation when the active window goes
  bool settingFocus = false;  // SetFocus is activating the focus window's top level
};

}  // namespace win16::focus
