/*
 * Keeps the list of running timers and turns one that is due into a WM_TIMER message. SetTimer
 * enters a timer with its next due time; Take picks the one longest overdue and moves its due time
 * on, and NextDue tells when the earliest falls due. Nothing fires by itself: a due timer waits
 * until Take is called.
 */
#include "platform/user/timers.h"

#include <vector>

#include "platform/layer.h"
#include "platform/seams.h"
#include "platform/user/clock.h"
#include "platform/user/windows.h"

namespace win16 {
namespace timers {
namespace {

// The platform's shortest tick, which a zero interval asks for.
constexpr uint64_t kShortestTickMs = 55;

State& state() { return layer().timers; }

}  // namespace

bool Take(MSG* out, HWND hwnd, uint64_t nowMs, bool remove) {
  Timer* best = nullptr;
  for (Timer& t : state().timers) {
    if (t.dueMs > nowMs || (hwnd != 0 && t.hwnd != hwnd)) continue;
    if (!best || t.dueMs < best->dueMs) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
             static_cast<DWORD>(nowMs), POINT{0, 0}};
  if (remove) {
    // Keep the cadence; ticks missed while late collapse into this one.
    const uint64_t late = nowMs - best->dueMs;
    // A timer of 55 ms due at 1000 and taken at 1120 is 120 late: 120 / 55 + 1 = 3 intervals put
    // it at 1165, past `nowMs`. The interval must not be zero, which SetTimer sees to.
    best->dueMs += best->intervalMs * (late / best->intervalMs + 1);
  }
  return true;
}

std::optional<uint64_t> NextDue() {
  std::optional<uint64_t> due;
  for (const Timer& t : state().timers) {
    if (!due || t.dueMs < *due) due = t.dueMs;
  }
  return due;
}

void KillAllFor(HWND hwnd) {
  auto& v = state().timers;
  std::erase_if(v, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace timers

UINT SetTimer(HWND hwnd, UINT id, DWORD elapse, TIMERPROC proc) {
  timers::State& s = timers::state();
  if (seams::Fails(seams::Call::SetTimer) || (hwnd != 0 && !windows::Find(hwnd))) return 0;
  const uint64_t interval = elapse == 0 ? timers::kShortestTickMs : elapse;
  const uint64_t due = clock::NowMs() + interval;
  if (hwnd == 0) {
    // A windowless timer gets its own number and the caller's id is ignored; 0 is skipped because
    // it reports failure.
    id = s.nextThreadId++;
    if (s.nextThreadId == 0) s.nextThreadId = 1;
  }
  for (timers::Timer& t : s.timers) {
    if (t.hwnd == hwnd && t.id == id) {  // setting it again restarts it
      t = {hwnd, id, interval, due, proc};
      return id;
    }
  }
  s.timers.push_back({hwnd, id, interval, due, proc});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& v = timers::state().timers;
  const auto removed = std::erase_if(v, [&](const timers::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}

}  // namespace win16
