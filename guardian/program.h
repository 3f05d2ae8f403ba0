// Where a guardian program is, for the start-up that becomes it: beside the
// running program (as in the build tree), else where it was installed.
#pragma once

#include <limits.h>
#include <unistd.h>

#include <string>

namespace marvisto::guardian {

// The running program's own path; empty when it cannot be told.
inline std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

// `name` beside `self` when it is there and may be run, else `installed`.
inline std::string ProgramBeside(const std::string& self, const char* name, const char* installed) {
  const size_t slash = self.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = self.substr(0, slash + 1) + name;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return installed;
}

}  // namespace marvisto::guardian
