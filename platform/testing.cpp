// The test seams: each forwards to the part of the layer it replaces.
#include "platform/testing.h"

#include <chrono>

#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/crt/crt.h"
#include "platform/kernel/memory.h"
#include "platform/user/clock.h"
#include "platform/user/loop.h"
#include "platform/user/messagebox.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "platform/winsock/winsock_internal.h"

namespace win16::testing {

void Reset() {
  winsock::Reset();
  windows::Reset();
  timers::Reset();
  loop::Reset();
  loop::SetWatchdog(0);
  memory::Reset();
  crt::Reset();
  messagebox::Log().clear();
  clock::UseReal();
  backend::Select(std::make_unique<backend::headless::Headless>());
}

void UseVirtualClock(uint64_t startMs, int32_t calendarStart) { clock::UseVirtual(startMs, calendarStart); }
void AdvanceClock(uint64_t ms) { clock::Advance(ms); }
uint64_t ClockNow() { return clock::NowMs(); }
void SetWatchdog(uint32_t realMs) { loop::SetWatchdog(realMs); }

bool PumpUntil(const std::function<bool()>& done, uint32_t realMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(realMs);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    MSG msg;
    if (!loop::NextMessage(&msg, 0, 0, 0, true, static_cast<int>(left))) return done();
    if (msg.message == WM_QUIT) {
      loop::Quit(static_cast<INT>(msg.wParam));  // leave it for the code under test
      return done();
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

int PumpPending() {
  int n = 0;
  MSG msg;
  while (loop::NextMessage(&msg, 0, 0, 0, true, 0)) {
    if (msg.message == WM_QUIT) {
      loop::Quit(static_cast<INT>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

void FailGlobalAlloc(int skip) { memory::FailAlloc(skip); }
void FailGlobalLock(int skip) { memory::FailLock(skip); }
void FailWSAStartup(INT code) { winsock::SetStartupFailure(code); }
void FailBind(INT wsaError) { winsock::SetBindFailure(wsaError); }
void FailSetTimer(bool fail) { timers::SetFailure(fail); }
int LiveGlobalBlocks() { return memory::LiveBlocks(); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return messagebox::Log(); }

void SetScreenSize(INT width, INT height) {
  auto* headless = dynamic_cast<backend::headless::Headless*>(&backend::Current());
  if (headless) headless->SetScreenSize(width, height);
}

}  // namespace win16::testing
