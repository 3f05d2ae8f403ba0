// Internal: the Windows Sockets layer's start state and its watches.
#pragma once

#include "platform/win16.h"

namespace win16::winsock {

// Closes every socket and drops its watch, forgets every start-up and clears
// the last error.
void Reset();

// The poll(2) events the layer is waiting for on `s` (0: none, also for a
// handle that is not a socket), so tests can see that a finished stream is no
// longer watched.
short WatchedEvents(SOCKET s);

}  // namespace win16::winsock
