#include "platform/backend/wayland/guardian_start.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guardian/protocol.h"
#include "guardian/wayland/link.h"

namespace win16::backend::wayland {
namespace {

std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  return path;
}

// Beside the program in the build tree, else where it was installed.
std::string GuardianProgram(const std::string& self) {
  const size_t slash = self.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = self.substr(0, slash + 1) + marvisto::wguard::kProgram;
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return MARVISTO_WGUARD_PATH;
}

}  // namespace

void BecomeGuardian(const std::vector<int>& lockFds, const std::string& storedPassword) {
  if (Guarded()) return;
  const std::string self = SelfPath();
  if (self.empty()) {
    std::fputs("marvisto: cannot find the program itself; no guardian, this run locks the screen alone\n", stderr);
    return;
  }
  const std::string guardian = GuardianProgram(self);
  std::string list;
  for (const int fd : lockFds) {
    fcntl(fd, F_SETFD, 0);  // held across the exec, and by every saver after
    list += (list.empty() ? "" : ",") + std::to_string(fd);
  }
  setenv(marvisto::guardian::kLockVariable, list.c_str(), 1);
  setenv(marvisto::wguard::kPasswordVariable, storedPassword.c_str(), 1);
  std::fflush(nullptr);
  execl(guardian.c_str(), guardian.c_str(), self.c_str(), static_cast<char*>(nullptr));
  const int error = errno;
  for (const int fd : lockFds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  unsetenv(marvisto::guardian::kLockVariable);
  unsetenv(marvisto::wguard::kPasswordVariable);
  std::fprintf(stderr, "marvisto: cannot start %s (%s); no guardian, this run locks the screen alone\n",
               guardian.c_str(), std::strerror(error));
}

}  // namespace win16::backend::wayland
