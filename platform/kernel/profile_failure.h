// Internal: why the last profile write failed, kept in words a user can act
// on, for the program to tell.
#pragma once

#include <string>

namespace win16::profile {

struct WriteFailure {
  std::string why;  // empty after a write that succeeded
};

// The words for a write to the profile file `file` that failed with `error`
// (an errno value; 0 when no call of the system failed), to finish "The
// settings could not be saved: ...".
std::string WhyNotWritten(const char* file, int error);

}  // namespace win16::profile
