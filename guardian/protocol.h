// What a protected run and its guardian say to each other, one byte at a
// time over a stream socket pair. The guardian's end reads end-of-file when
// the run's process is gone, however it went; only a run that ended
// normally writes kEnded first.
#pragma once

#include <string>
#include <vector>

namespace marvisto::guardian {

// Run to guardian.
inline constexpr char kGiveGrabs = 'G';  // the saver window shows: go beneath it, let go of the grabs
inline constexpr char kEnded = 'E';      // the run ended normally: uncover and end

// Guardian to run.
inline constexpr char kCovered = 'c';   // every monitor is covered (the first run waits for it)
inline constexpr char kGrabsFree = 'g'; // beneath the saver; the grabs let go, the focus parked on the cover

// The descriptor of the run's end, in the environment of a run that the
// guardian starts, so that it adopts the guardian instead of starting one.
inline constexpr const char* kLinkVariable = "MARVISTO_GUARDIAN_FD";
// The run lock's descriptors, which the guardian holds and hands on, so no
// other run can start on the display between two of its runs.
inline constexpr const char* kLockVariable = "MARVISTO_RUN_LOCK";
// Its value: the descriptors in decimal, separated by commas.
inline std::string LockList(const std::vector<int>& fds) {
  std::string list;
  for (const int fd : fds) list += (list.empty() ? "" : ",") + std::to_string(fd);
  return list;
}

}  // namespace marvisto::guardian
