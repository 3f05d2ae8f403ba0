#include "platform/crt/instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace win16::instances {
namespace {

constexpr int kSlots = 64;

// The user's runtime directory, or a private one in /tmp that nobody else
// may own or write.
std::string Directory() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') return std::string(run) + "/marvisto";
  return "/tmp/marvisto-" + std::to_string(getuid());
}

bool PrivateDirectory(const std::string& dir) {
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

int OpenSlot(const std::string& dir, int i) {
  const std::string path = dir + "/copy-" + std::to_string(i) + ".lock";
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

Slot::Slot() {
  const std::string dir = Directory();
  if (!PrivateDirectory(dir)) return;  // no count: every copy is the first
  for (int i = 0; i < kSlots; ++i) {
    const int fd = OpenSlot(dir, i);
    if (fd < 0) continue;
    if (fd_ < 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;  // ours for as long as this copy runs
      continue;
    }
    // Another copy's slot is one that cannot be taken even for a moment.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) flock(fd, LOCK_UN);
    else others_ = true;
    close(fd);
  }
}

Slot::~Slot() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace win16::instances
