// Internal: turns the backend's input into window messages.
#pragma once

#include <deque>
#include <array>
#include "platform/win16.h"

namespace win16::input {

// The next input message for `hwnd` (0: any) in [first, last] (both 0: any),
// pulled from the backend.
bool Take(MSG* out, HWND hwnd, UINT first, UINT last, bool remove);

// A window shown: the one under the pointer, if it is of it, is told to
// set its cursor, as the pointer's moves tell it.
void Appeared(HWND hwnd);

// Input converted to messages, and the keys and cursor it leaves.
struct State {
  std::deque<MSG> pending;          // converted, not yet taken
  std::array<bool, 256> down{};     // keys held
  std::array<char, 256> chars{};    // what each held key types
  INT cursorShowCount = 0;          // ShowCursor's counter: shown while >= 0
  HCURSOR cursor = 1;               // the arrow until a window asks for another
};

}  // namespace win16::input
