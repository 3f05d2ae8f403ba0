// The start of a protected run on Wayland: the process the caller started
// becomes the run's guardian (guardian/wayland), which holds the lock for
// the whole run and starts the saver under it.
#pragma once

#include <string>
#include <vector>

namespace win16::backend::wayland {

// For a protected run on the Wayland backend, once Locking() said it can be one.
// Unless this run was started by a guardian, replaces this process with
// marvisto-wguard (the same process id: whoever started the run waits on
// the lock itself), which covers every output, then starts the saver anew
// under it. `lockFds` are the run lock's descriptors, which it holds and
// hands on. Returns only when the run is a guardian's already, or the
// guardian cannot be started: it says so, and the run then locks alone.
// `storedPassword` is the stored form the run read at its start, handed to
// every saver the guardian starts.
void BecomeGuardian(const std::vector<int>& lockFds, const std::string& storedPassword);

// This run was started by a guardian, which is still there.
bool Guarded();

// This run was started by the guardian (its link is named in the
// environment, for the backend to take): true, with the stored password
// the run started with in `storedPassword`. Asked before the backend starts.
bool StartedByGuardian(std::string* storedPassword);

}  // namespace win16::backend::wayland
