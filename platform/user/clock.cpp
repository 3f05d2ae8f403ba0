#include "platform/user/clock.h"

#include <chrono>

namespace win16::clock {
namespace {

struct State {
  bool isVirtual = false;
  uint64_t virtualMs = 0;
  int64_t calendarAtStart = 0;  // calendar seconds at virtualMs == 0
};

State& state() {
  static State s;
  return s;
}

}  // namespace

uint64_t NowMs() {
  if (state().isVirtual) return state().virtualMs;
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t CalendarSeconds() {
  const State& s = state();
  if (s.isVirtual) return s.calendarAtStart + static_cast<int64_t>(s.virtualMs / 1000);
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool IsVirtual() { return state().isVirtual; }

void UseReal() { state() = State{}; }

void UseVirtual(uint64_t startMs, int64_t calendarStart) {
  state() = State{true, startMs, calendarStart - static_cast<int64_t>(startMs / 1000)};
}

void Advance(uint64_t ms) {
  if (state().isVirtual) state().virtualMs += ms;
}

}  // namespace win16::clock
