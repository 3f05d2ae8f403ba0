// The points where a test stands in for the world: the clock, the failures the
// program must survive, the loop's idle moments, the help engine and the pen
// extension this platform lacks. None is set in a real run, and then the layer
// does what it always does; the test library (platform/testing.h) sets one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.h"

namespace win16::seams {

// The calls whose failure a test can make happen.
enum class Call : uint8_t {
  GlobalAlloc,
  GlobalLock,
  MakeProcInstance,
  SetTimer,
  RegisterWindowMessage,
  DialogBox,  // detail: the template's id
  WSAStartup,
  Bind,
  Recv,
};

class Seams {
 public:
  virtual ~Seams() = default;
  // Nonzero when this call fails: WSAStartup's return value, bind's and
  // recv's WSA error, any nonzero value for the others.
  virtual int Fails(Call call, uintptr_t detail) = 0;
  // A clock that moves only when the test moves it: true with its time, or
  // false for the real one.
  virtual bool Now(uint64_t* ms, int64_t* calendarSeconds) = 0;
  // The loop has nothing to do: true when a step ran instead of the sleep.
  virtual bool RunIdleStep() = 0;
  // The loop is about to sleep up to `waitMs` (-1: without end) after
  // `idleMs` with nothing arriving; the sleep it may take.
  virtual int Sleep(int waitMs, uint64_t idleMs) = 0;
  // A help request: the test's answer, or nothing to let the layer's help
  // engine answer it.
  virtual std::optional<BOOL> WinHelp(HWND hwnd, LPCSTR file, UINT command, DWORD data) = 0;
  // The pen extension's "RegisterPenApp", or nullptr: no pen extension.
  virtual FARPROC PenRegisterApp() = 0;
  virtual void MessageBoxShown(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// The seams in use; nullptr in a real run.
Seams* Current();
void Install(Seams* seams);

// The failure code `call` gives now, 0 in a real run.
inline int Fails(Call call, uintptr_t detail = 0) {
  Seams* s = Current();
  return s ? s->Fails(call, detail) : 0;
}

}  // namespace win16::seams
