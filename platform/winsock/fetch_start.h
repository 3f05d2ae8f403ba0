// Internal: starting and stopping the page fetcher, behind plain types so that
// winsock.cpp never sees the system headers.
#pragma once

#include <string>

namespace win16::winsock::fetch {

struct Started {
  int fd = -1;   // the layer's end of the link, non-blocking; -1 on failure
  int pid = -1;
  int error = 0;  // a WSA code when it could not be started
};

// Starts the fetcher for `address` with only the link as its standard output,
// /dev/null as its input, the program's standard error, no other descriptor,
// no signal blocked or ignored, and the environment without the program's own
// variables and the display's.
Started Start(const char* address);

// Ends the fetcher at once and collects it.
void Stop(int pid);

}  // namespace win16::winsock::fetch
