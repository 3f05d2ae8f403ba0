// Internal: whether the start-up is about to begin a protected run, so the
// backend can be asked to keep it as a lock before the program runs. Read
// once, with the stored password: the run keeps what it found at its start.
#pragma once

#include <string>

#include "platform/win16.h"

namespace win16::crt {

struct Protection {
  enum class Kind {
    Off,         // not a run, or a run that input ends
    On,          // a run that the password ends
    Unreadable,  // a run whose settings file is there but cannot be read now
  };
  Kind kind = Kind::Off;
  std::string password;  // scrambled, as stored; only with On
};

// The run-mode argument ("/s", "-s" or "s", in any letter case) with the
// protection switch on in the program's settings, read as the program reads
// it: its section (string 1007), its key (string 1000) in its settings file
// (string 1001); the stored password from section 1002, key 1003. A file
// that is missing is a run without protection; one that cannot be read
// (no permission, no descriptor left) is not known to be either.
Protection RunProtection(HINSTANCE instance, LPCSTR cmdLine);
bool ProtectedRun(HINSTANCE instance, LPCSTR cmdLine);

}  // namespace win16::crt
