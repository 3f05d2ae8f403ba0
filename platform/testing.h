// Test seams of the layer, and the only place they live. Production code paths
// are the same in tests: these only replace the clock, the backend's input and
// screen, and make the failures that the saver must survive happen on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace win16::testing {

// The whole layer back to its start state: windows, classes, queue, timers,
// sockets, memory blocks, injected failures, recorded message boxes, the
// headless backend, a real clock and no watchdog.
void Reset();

// ---- Clock ----
// A virtual clock stands still until the test moves it; timers fall due only
// as it moves. Calendar time (time()) follows it from `calendarStart`.
void UseVirtualClock(uint64_t startMs = 0, int32_t calendarStart = 1000000000);
void AdvanceClock(uint64_t ms);
uint64_t ClockNow();

// A single wait of the message loop that lasts longer than this (real time)
// aborts the process with a message, so a broken loop fails fast. 0 turns it off.
void SetWatchdog(uint32_t realMs);

// Dispatches messages of every window until `done` holds, blocking on sockets
// and input in between; false when `realMs` passed first.
bool PumpUntil(const std::function<bool()>& done, uint32_t realMs);
// Dispatches every message that is ready now, without waiting; the count.
int PumpPending();

// ---- Failure injection ----
// The GlobalAlloc (or GlobalLock) call after `skip` successful ones fails, once.
void FailGlobalAlloc(int skip = 0);
void FailGlobalLock(int skip = 0);
// Every WSAStartup returns `code` (0 to stop failing).
void FailWSAStartup(INT code);
// Every bind fails with `wsaError` (0 to stop failing).
void FailBind(INT wsaError);
// Every SetTimer fails (returns 0).
void FailSetTimer(bool fail);
// Blocks obtained and not yet freed.
int LiveGlobalBlocks();

// ---- Message boxes ----
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
// Every message box shown since the last Reset, oldest first.
const std::vector<MessageBoxRecord>& MessageBoxes();

// ---- Headless screen ----
void SetScreenSize(INT width, INT height);

}  // namespace win16::testing
