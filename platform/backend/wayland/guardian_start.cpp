/*
 * Replaces the running process with the guardian program, handing over the lock descriptors and
 * the stored password through the exec and the environment, and undoes that hand-over if the exec
 * fails.
 */
#include "platform/backend/wayland/guardian_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guardian/program.h"
#include "guardian/protocol.h"
#include "guardian/wayland/link.h"

namespace win16::backend::wayland {

void BecomeGuardian(const std::vector<int>& lockFds, const std::string& storedPassword) {
  if (Guarded()) return;
  const std::string self = marvisto::guardian::SelfPath();
  if (self.empty()) {
    std::fputs("marvisto: cannot find the program itself; no guardian, this run locks the screen alone\n", stderr);
    return;
  }
  const std::string guardian =
      marvisto::guardian::ProgramBeside(self, marvisto::wguard::kProgram, MARVISTO_WGUARD_PATH);
  std::string list;
  for (const int fd : lockFds) {
    fcntl(fd, F_SETFD, 0);  // held across the exec, and by every saver after
    // Descriptors 5 and 7 give "5,7"; no descriptors give an empty string.
    list += (list.empty() ? "" : ",") + std::to_string(fd);
  }
  setenv(marvisto::guardian::kLockVariable, list.c_str(), 1);
  setenv(marvisto::wguard::kPasswordVariable, storedPassword.c_str(), 1);
  // A successful exec drops whatever stdio still buffers, so it is written out first.
  std::fflush(nullptr);
  execl(guardian.c_str(), guardian.c_str(), self.c_str(), static_cast<char*>(nullptr));
  // Reached only when the exec failed; errno is kept before the calls below can change it.
  const int error = errno;
  for (const int fd : lockFds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  unsetenv(marvisto::guardian::kLockVariable);
  unsetenv(marvisto::wguard::kPasswordVariable);
  std::fprintf(stderr, "marvisto: cannot start %s (%s); no guardian, this run locks the screen alone\n",
               guardian.c_str(), std::strerror(error));
}

// Leaves storedPassword untouched when the link variable is absent; with the link but no password
// variable it becomes empty.
bool StartedByGuardian(std::string* storedPassword) {
  if (!std::getenv(marvisto::wguard::kLinkVariable)) return false;
  const char* stored = std::getenv(marvisto::wguard::kPasswordVariable);
  *storedPassword = stored ? stored : "";
  return true;
}

}  // namespace win16::backend::wayland
