// A small file system of the test's own in place of a folder, in a mount
// namespace of the test process's own, so the machine's mounts never see it:
// a disk that fills or that can only be read, made real. Needs root (or the
// right to make a mount namespace). Kept apart from the layer's headers,
// whose names the system's mount headers clash with.
#pragma once

#include <string>

namespace small_disk {

// Mounts `kib` KiB of memory-backed file system on `folder`; false, with
// errno, when this process may not.
bool Mount(const std::string& folder, int kib);
// Makes it read-only (true) or writable again (false).
bool SetReadOnly(const std::string& folder, bool readOnly);
bool Unmount(const std::string& folder);

}  // namespace small_disk
