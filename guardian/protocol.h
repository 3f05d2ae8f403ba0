// What a protected run and its guardian say to each other: messages over a
// sequenced-packet socket pair, one message per send, its first byte its
// kind. The guardian's end reads end-of-file when the run's process is gone,
// however it went; only a run that ended normally says kEnded first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace marvisto::guardian {

// Run to guardian.
inline constexpr char kShown = 'S';   // the saver window shows: put the cover directly beneath it
inline constexpr char kEnded = 'E';   // the run ended normally: give the focus back, uncover and end
inline constexpr char kCursor = 'C';  // then '1' (shown) or '0' (hidden): the pointer's image over the lock
inline constexpr char kAlive = 'a';   // the answer to kPing

// Guardian to run; kPassword also from the start-up to a new guardian.
inline constexpr char kPassword = 'p';  // then the stored password, scrambled: the run is protected
inline constexpr char kCovered = 'c';   // every monitor is covered and the grabs are asked for
inline constexpr char kInput = 'i';     // then one X event (32 bytes): a key, button or pointer motion
inline constexpr char kPing = 'h';      // say kAlive

inline constexpr size_t kEventBytes = 32;
inline constexpr size_t kMaxPassword = 20;
inline constexpr size_t kMaxMessage = 1 + kEventBytes;

// The descriptor of the run's end, in the environment of a run that the
// guardian starts, so that it adopts the guardian instead of becoming one.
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
