// The layer's clock. Real time, unless a test stands its own clock in
// (platform/seams.h), which moves only when the test moves it.
#pragma once

#include <cstdint>

namespace win16::clock {

// Milliseconds on a monotonic scale: the test's clock when one stands in.
uint64_t NowMs();
// Milliseconds on the machine's monotonic scale, whatever clock the layer
// uses: for the waits of the loop, the backends and the guardian link.
uint64_t RealMs();
// Calendar time in seconds since 1970, consistent with NowMs.
int64_t CalendarSeconds();
// A test's clock stands in: time moves only when the test moves it.
bool IsVirtual();

}  // namespace win16::clock
