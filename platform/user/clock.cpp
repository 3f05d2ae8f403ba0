/*
 * Tells the layer the time, preferring the clock of the current seams object when that object
 * reports one, and otherwise using the steady clock for milliseconds and the system clock for
 * calendar seconds; RealMs alone bypasses the seams, so real waits still progress.
 */
#include "platform/user/clock.h"

#include <chrono>

#include "platform/seams.h"

namespace win16::clock {

uint64_t NowMs() {
  uint64_t ms = 0;
  int64_t calendar = 0;
  if (seams::Seams* s = seams::Current(); s && s->Now(&ms, &calendar)) return ms;
  return RealMs();
}

uint64_t RealMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t CalendarSeconds() {
  uint64_t ms = 0;
  int64_t calendar = 0;
  if (seams::Seams* s = seams::Current(); s && s->Now(&ms, &calendar)) return calendar;
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool IsVirtual() {
  uint64_t ms = 0;
  int64_t calendar = 0;
  seams::Seams* s = seams::Current();
  return s && s->Now(&ms, &calendar);
}

}  // namespace win16::clock
