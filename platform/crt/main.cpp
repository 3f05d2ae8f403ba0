// The run-time start-up: makes the instance handles, the command-line tail
// and the display, calls the program's WINMAIN and returns its result as
// the process's exit code.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/crt/instances.h"
#include "platform/win16.h"
#include "shell/skeleton.h"

namespace {

// The program's one instance, and the handle that stands for "another copy
// is running" (the platform hands a copy the previous copy's instance).
constexpr HINSTANCE kInstance = 1;
constexpr HINSTANCE kPreviousInstance = 2;

}  // namespace

int main(int argc, char** argv) {
  // The command line after the program's name, as the platform passes it.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > 127) tail.resize(127);
  char cmdLine[128];
  lstrcpyn(cmdLine, tail.c_str(), sizeof cmdLine);

  // "Another copy is running" means another run on this display: only a
  // run takes the display's lock, and a configuration dialog never stops
  // one. The program's own mode choice decides what a run is.
  std::optional<win16::instances::RunLock> lock;
  if (ChooseMode(cmdLine) == MODE_RUN) {
    lock.emplace(win16::instances::FromEnvironment());
    if (lock->outcome() == win16::instances::RunLock::Outcome::NoFolder) {
      // Refusing to run would leave the screen unlocked; running may stack
      // a second run on one already there, which still keeps it locked.
      std::fprintf(stderr, "marvisto: no private folder for the run lock (%s); another run on this display "
                           "cannot be seen, so this one runs anyway\n", lock->problems().c_str());
    }
  }
  const bool another = lock && lock->outcome() == win16::instances::RunLock::Outcome::OtherRun;

  // A run that defers ends at once and never touches the display.
  if (!another) win16::backend::SelectForProgram();
  return WINMAIN(kInstance, another ? kPreviousInstance : 0, cmdLine, SW_SHOWNORMAL);
}
