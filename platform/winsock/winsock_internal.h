// Internal: the Windows Sockets layer's controls for the test seams.
#pragma once

#include "platform/win16.h"

namespace win16::winsock {

// Closes every socket and drops its watch, forgets every start-up, clears the
// last error and turns the injected failures off.
void Reset();

// While non-zero, every WSAStartup returns `code` and starts nothing.
void SetStartupFailure(INT code);

// While non-zero, every bind of a valid socket fails with `wsaError`.
void SetBindFailure(INT wsaError);

// While non-zero, every recv on a valid socket fails with `wsaError` and
// takes nothing; the bytes stay waiting.
void SetRecvFailure(INT wsaError);

// The poll(2) events the layer is waiting for on `s` (0: none, also for a
// handle that is not a socket), so tests can see that a finished stream is no
// longer watched.
short WatchedEvents(SOCKET s);

}  // namespace win16::winsock
