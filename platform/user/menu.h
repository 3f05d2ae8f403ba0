// Internal: each window's system menu, reduced to what it governs here:
// whether Close may be chosen.
#pragma once

#include "platform/win16.h"

namespace win16::menu {

bool CloseEnabled(HWND hwnd);
void Forget(HWND hwnd);
void Reset();

}  // namespace win16::menu
