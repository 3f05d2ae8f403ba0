/*
 * Covers a folder with a tmpfs through mount calls; Mount must come first, as it gives the caller
 * its own namespace.
 */
#include "tests/unit/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace small_disk {

bool Mount(const std::string& folder, int kib) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // What is mounted from here on stays in this process's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool SetReadOnly(const std::string& folder, bool readOnly) {
  // A remount replaces the old flags, so leaving out MS_RDONLY restores writing.
  unsigned long flags = MS_REMOUNT;
  if (readOnly) flags |= MS_RDONLY;
  return mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
}

// Detaches at once even while files are open; the file system goes after its last use.
bool Unmount(const std::string& folder) { return umount2(folder.c_str(), MNT_DETACH) == 0; }

}  // namespace small_disk
