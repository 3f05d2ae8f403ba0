// The run-time start-up: makes the instance handles, the command-line tail
// and the display, calls the program's WINMAIN and returns its result as
// the process's exit code.
#include <cstdio>
#include <string>

#include "platform/backend/backend.h"
#include "platform/crt/instances.h"
#include "platform/crt/protection.h"
#include "platform/win16.h"

namespace {

// The program's one instance, and the handle that stands for "another copy
// is running" (the platform hands a copy the previous copy's instance).
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kPreviousInstance = 2;

}  // namespace

int main(int argc, char** argv) {
  win16::backend::SelectForProgram();
  const win16::instances::Slot slot;

  // The command line after the program's name, as the platform passes it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > 127) tail.resize(127);
  char cmdLine[128];
  lstrcpyn(cmdLine, tail.c_str(), sizeof cmdLine);

  // A run that a password is to end must be a real lock. Where the desktop
  // gives no way to make one, it does not start, and says why.
  const bool others = slot.OthersRunning();
  if (!others && win16::crt::ProtectedRun(kInstance, cmdLine) && !win16::backend::Current().ProtectRun()) {
    std::fputs("marvisto: this desktop gives no way to lock the screen from outside; use the desktop's own lock\n",
               stderr);
    return 0;
  }
  return WINMAIN(kInstance, others ? kPreviousInstance : 0, cmdLine, SW_SHOWNORMAL);
}
