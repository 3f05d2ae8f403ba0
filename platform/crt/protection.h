// Internal: whether the start-up is about to begin a protected run, so the
// backend can be asked to keep it as a lock before the program runs.
#pragma once

#include "platform/win16.h"

namespace win16::crt {

// The run-mode argument ("/s", "-s" or "s", in any letter case) with the
// protection switch on in the program's settings, read as the program reads
// it: its section (string 1007), its key (string 1000) in its settings file
// (string 1001).
bool ProtectedRun(HINSTANCE instance, LPCSTR cmdLine);

}  // namespace win16::crt
