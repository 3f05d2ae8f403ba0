// The system's control classes: BUTTON, EDIT and STATIC. Each keeps its
// state per window (controls/state.h) and answers the standard control messages.
#pragma once

#include "platform/win16.h"

namespace win16::controls {

// Registers the three classes (again after a reset); called by the window
// table when a control class is first asked for.
void RegisterSystemClasses();

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win16::controls
