// Internal: SIGTERM and SIGINT in a run that another program started and
// ends with a signal (window mode), turned into the end the program knows.
#pragma once

#include "platform/win16.h"

namespace win16::crt {

// SIGTERM and SIGINT end the run as the program ends it (WM_CLOSE to
// `*saver` once there is one, else the end of its message loop), through
// a descriptor the message loop watches; while a call blocks outside the
// loop (a name lookup) they end the program at once, with 0. False when
// that cannot be set up.
bool EndRunOnSignals(const HWND* saver);

}  // namespace win16::crt
