// File primitives for the profile writer: every step checked, every
// descriptor owned, and the temporary removed on any failure before the rename.
#include "platform/kernel/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

namespace win16::files {
namespace {

// mkstemp's six random characters follow this prefix.
std::string TemporaryPrefix(const settings::ProfilePath& path) { return "." + path.base + ".tmp."; }
// Shared by the mkstemp template and the stale-file match, which must agree on the length of a
// name.
constexpr size_t kRandomChars = 6;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the bytes, so the loop goes on with what is left.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A rename is sure to survive a crash only once the directory holding the name is flushed too.
bool FlushDirectory(const std::string& dir) {
  const UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  // Some file systems cannot flush a directory; the rename is done all the same.
  return fsync(fd.get()) == 0 || errno == EINVAL || errno == EROFS;
}

// Unlinks the temporary unless it has been renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) unlink(name_.c_str());
  }
  const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  std::string name_;
  bool kept_ = false;
};

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    // Releasing leaves the other object at -1, so its destructor cannot close the descriptor now
    // owned here.
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Contents ReadWhole(const std::string& path, size_t limit) {
  Contents c;
  // Non-blocking, so that a FIFO in the file's place cannot hang a read.
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    c.state = errno == ENOENT ? Contents::State::Missing : Contents::State::Unreadable;
    return c;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    c.state = Contents::State::Unreadable;
    return c;
  }
  c.mode = st.st_mode & 07777;
  c.owner = st.st_uid;
  c.group = st.st_gid;
  // Room for what the file holds now, so the text is never copied as it grows.
  c.bytes.reserve(std::min(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0), limit));
  char chunk[64 * 1024];
  for (;;) {
    // One byte past the limit tells whether there is more.
    const size_t room = limit - c.bytes.size();
    const ssize_t n = read(fd.get(), chunk, std::min(sizeof chunk, room + 1));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      c.state = Contents::State::Unreadable;
      c.bytes.clear();
      return c;
    }
    const size_t got = static_cast<size_t>(n);
    c.bytes.append(chunk, std::min(got, room));
    if (got > room) {
      c.cut = true;
      break;
    }
  }
  c.state = Contents::State::Present;
  return c;
}

std::optional<WriterLock> WriterLock::Acquire(const settings::ProfilePath& path) {
  const std::string name = path.directory + "/." + path.base + ".lock";
  UniqueFd fd(open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::nullopt;
  // Waits until the other writer's descriptor is closed; a signal during the wait only starts it
  // again.
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return WriterLock(std::move(fd));
}

std::optional<settings::ProfilePath> FollowLinks(const settings::ProfilePath& path) {
  // As many links as the kernel itself follows in one path.
  constexpr int kMaxLinks = 40;
  settings::ProfilePath at = path;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (lstat(at.full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(at.full.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<size_t>(n));
    if (target.front() != '/') target = at.directory + "/" + target;
    const size_t slash = target.rfind('/');
    if (slash + 1 == target.size()) return std::nullopt;  // names a folder, not a file
    at.directory = slash == 0 ? "/" : target.substr(0, slash);
    at.base = target.substr(slash + 1);
    at.full = target;
    at.inSettings = false;
  }
  return std::nullopt;
}

bool MayChange(const std::string& path, const Contents& contents) {
  if (geteuid() == 0) return (contents.mode & 0222) != 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ReplaceWhole(const settings::ProfilePath& path, const std::string& bytes, const Ownership& who) {
  std::string name = path.directory + "/" + TemporaryPrefix(path) + std::string(kRandomChars, 'X');
  UniqueFd fd(mkstemp(name.data()));
  if (!fd.valid()) return false;
  TemporaryFile temp(std::move(name));
  fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  if (!WriteAll(fd.get(), bytes)) return false;
  // The owner first: a change of owner clears the set-id bits that the mode may hold.
  if (who.owner && fchown(fd.get(), who.owner->first, who.owner->second) != 0 &&
      who.owner->first != geteuid()) {
    return false;  // a group the writer cannot give is let go, another owner never
  }
  if (fchmod(fd.get(), who.mode) != 0) return false;
  if (fsync(fd.get()) != 0) return false;
  if (close(fd.release()) != 0) return false;
  if (rename(temp.name().c_str(), path.full.c_str()) != 0) return false;
  temp.keep();
  return FlushDirectory(path.directory);
}

void RemoveStaleTemporaries(const settings::ProfilePath& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.directory.c_str()), closedir);
  if (!dir) return;
  const std::string prefix = TemporaryPrefix(path);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view entryName(entry->d_name);
    // For a base of "a.ini" the prefix ".a.ini.tmp." has 11 characters, so only names of exactly
    // 17 match.
    if (entryName.size() == prefix.size() + kRandomChars && entryName.starts_with(prefix)) {
      unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
  }
}

}  // namespace win16::files
