// Internal: each window's system menu, reduced to what it governs here:
// whether Close may be chosen.
#pragma once

#include <map>

#include "platform/win16.h"

namespace win16::menu {

bool CloseEnabled(HWND hwnd);
void Forget(HWND hwnd);

// The flags of each window's Close item, for the windows whose menu set any.
struct State {
  std::map<HWND, UINT> closeFlags;
};

}  // namespace win16::menu
