// Whether the run about to start is a protected one, so the start-up can
// make the lock before the saver runs. The program's own code answers it, as
// a run reads it: its mode rule (ChooseMode) and its read of the settings
// (ReadRunProtection), which decides the protection and the stored password
// for the whole run.
#pragma once

#include <string>

#include "platform/win16.h"

namespace marvisto::app {

struct Protection {
  enum class Kind {
    Off,         // not a run, or a run that input ends
    On,          // a run that the password ends
    Unreadable,  // a run whose settings file is there but cannot be read now
  };
  Kind kind = Kind::Off;
  std::string password;  // scrambled, as stored; only with On
};

// Asked once, before WINMAIN, with the program's `instance` (which becomes
// hMainInstance) and its command line. A file that is missing is a run
// without protection; one that cannot be read (no permission, no descriptor
// left) is not known to be either.
Protection RunProtection(HINSTANCE instance, LPCSTR cmdLine);

}  // namespace marvisto::app
