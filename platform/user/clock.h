// The layer's clock. Real time, unless a test stands its own clock in
// (platform/seams.h), which moves only when the test moves it.
#pragma once

#include <cstdint>

namespace win16::clock {

// Milliseconds on a monotonic scale.
uint64_t NowMs();
// Calendar time in seconds since 1970, consistent with NowMs.
int64_t CalendarSeconds();
// A test's clock stands in: time moves only when the test moves it.
bool IsVirtual();

}  // namespace win16::clock
