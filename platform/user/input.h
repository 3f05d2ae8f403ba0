// Internal: turns the backend's input into window messages.
#pragma once

#include "platform/win16.h"

namespace win16::input {

// The next input message for `hwnd` (0: any) in [first, last] (both 0: any),
// pulled from the backend.
bool Take(MSG* out, HWND hwnd, UINT first, UINT last, bool remove);
void Reset();

}  // namespace win16::input
