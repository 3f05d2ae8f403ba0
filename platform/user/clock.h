// The layer's clock. Real time by default; tests swap in a virtual clock that
// moves only when they move it (platform/testing.h).
#pragma once

#include <cstdint>

namespace win16::clock {

// Milliseconds on a monotonic scale.
uint64_t NowMs();
// Calendar time in seconds since 1970, consistent with NowMs.
int64_t CalendarSeconds();
bool IsVirtual();

void UseReal();
void UseVirtual(uint64_t startMs, int64_t calendarStart);
void Advance(uint64_t ms);

}  // namespace win16::clock
