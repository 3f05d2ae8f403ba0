// Internal: timers, consulted by the loop when nothing else is waiting.
#pragma once

#include <vector>
#include <cstdint>
#include <optional>

#include "platform/win16.h"

namespace win16::timers {

// A WM_TIMER for a timer of `hwnd` (0: any) that is due at `nowMs`; with
// `remove` the timer's next tick is scheduled, late ticks folded into this one.
bool Take(MSG* out, HWND hwnd, uint64_t nowMs, bool remove);
// When the earliest timer falls due, if any.
std::optional<uint64_t> NextDue();
void KillAllFor(HWND hwnd);

// The timers of every window, and the numbers of the windowless ones.
struct Timer {
  HWND hwnd;
  UINT id;
  uint64_t intervalMs;
  uint64_t dueMs;
  TIMERPROC proc;
};

struct State {
  std::vector<Timer> timers;
  UINT nextThreadId = 1;
};

}  // namespace win16::timers
