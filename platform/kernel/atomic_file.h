// Internal: whole-file reads, the writers' lock, and replacing a file so that
// a crash at any moment leaves either the old content or the new one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/kernel/settings_dir.h"

namespace win16::files {

// An owned file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

struct Contents {
  enum class State { Present, Missing, Unreadable } state = State::Missing;
  std::string bytes;
  bool cut = false;  // the file holds more than the bytes read
  mode_t mode = 0;  // permission bits, when present
  uid_t owner = 0;  // when present
  gid_t group = 0;
};

// The file, read in one go, up to its first `limit` bytes.
Contents ReadWhole(const std::string& path, size_t limit);

// Held while a writer reads, edits and replaces one profile file. The lock
// sits on a separate file beside it (".name.lock"): a lock on the profile file
// itself would be lost when the replacement is renamed over it.
class WriterLock {
 public:
  static std::optional<WriterLock> Acquire(const settings::ProfilePath& path);

 private:
  explicit WriterLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;  // closing it releases the lock
};

// The file that `path` stands for once symbolic links are followed, so that
// a write replaces the link's target and keeps the link. Nothing when the
// links go round or too deep. A link whose target is missing gives that
// target, which the write then creates.
std::optional<settings::ProfilePath> FollowLinks(const settings::ProfilePath& path);

// True when the writer may change the file `contents` was read from: the
// kernel's own answer for an ordinary user. The superuser may change
// anything, so for it a file that grants nobody the right to write counts as
// not to be written: such a file was made read-only on purpose.
bool MayChange(const std::string& path, const Contents& contents);

// Who the replacement belongs to, and its permission bits.
struct Ownership {
  mode_t mode = 0600;
  std::optional<std::pair<uid_t, gid_t>> owner;  // nothing: the writer's own
};

// Writes `bytes` to a new file beside `path`, gives it `who`'s owner and
// mode, flushes it to disk, renames it over `path` and flushes the directory.
// False, with `path` untouched, when any step before the rename fails, an
// owner that cannot be given included.
bool ReplaceWhole(const settings::ProfilePath& path, const std::string& bytes, const Ownership& who);

// Removes replacement files that a writer killed midway left behind. Only
// safe while holding the WriterLock, since every live writer holds it too.
void RemoveStaleTemporaries(const settings::ProfilePath& path);

}  // namespace win16::files
