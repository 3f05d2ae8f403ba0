/*
 * Reduces the display's name to a lock file name and takes an flock on that file in each usable
 * folder. FromEnvironment gathers the inputs, DisplayKey settles the name, and the RunLock
 * constructor checks the folders, opens the files, swaps in inherited descriptors and locks. The
 * descriptors stay open in the RunLock, which main keeps until WINMAIN has returned and whose
 * descriptors it passes to a new guardian. A folder that fails a check is noted and skipped.
 */
#include "platform/crt/instances.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "guardian/protocol.h"

namespace win16::instances {
namespace {

bool AllDigits(std::string_view s) {
  // X11Key relies on this: its `number.size() - 1` would wrap round on an empty number.
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Letters, digits, '.', '_' and '-' stay; every other byte becomes %XX, so
// no name can hold a '/' or start a hidden file.
std::string FileNamePart(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    // As a signed char, a byte above 0x7F would give a negative index into kHex.
    const auto b = static_cast<unsigned char>(c);
    // '%' is not plain and becomes %25, so two different names cannot give the same part. A dot is
    // escaped only in front: ".a.b" becomes "%2Ea.b".
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
                       b == '-' || (b == '.' && !out.empty());
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// "[protocol/]host:number[.screen]", or the path of the server's socket.
std::string X11Key(std::string_view d) {
  constexpr std::string_view kSocketDir = "/tmp/.X11-unix/X";
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // front() needs a non-empty name, which DisplayKey makes sure of.
  if (d.front() == '/') {
    std::string_view rest = d.starts_with(kSocketDir) ? d.substr(kSocketDir.size()) : std::string_view{};
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) rest = rest.substr(0, dot);
    if (AllDigits(rest)) return "x11-" + std::string(rest);
    return "x11-path-" + FileNamePart(d);
  }
  // The last colon counts, as an IPv6 host has colons too: "[::1]:2" splits into "[::1]" and "2".
  const size_t colon = d.rfind(':');
  if (colon == std::string_view::npos) return "x11-name-" + FileNamePart(d);
  std::string_view host = d.substr(0, colon);
  std::string_view number = d.substr(colon + 1);
  std::string_view protocol;
  // Only letters and digits before the slash make a protocol: "tcp/host:0" becomes
  // "x11-tcp-host-0". Otherwise the slash stays in the host and is escaped.
  if (const size_t slash = host.find('/'); slash != std::string_view::npos && slash > 0 &&
                                           host.substr(0, slash).find_first_not_of(kLetters) == std::string_view::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  if (const size_t dot = number.find('.'); dot != std::string_view::npos) number = number.substr(0, dot);
  if (!AllDigits(number)) return "x11-name-" + FileNamePart(d);
  // For all zeros the search gives npos, and the minimum keeps the last digit; "007" loses two and
  // becomes "7".
  number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));  // ":00" is ":0"
  const bool local = (host.empty() || host == "unix") && (protocol.empty() || protocol == "unix");
  if (local) return "x11-" + std::string(number);
  std::string key = "x11-";
  if (!protocol.empty()) key += FileNamePart(protocol) + "-";
  return key + FileNamePart(host) + "-" + std::string(number);
}

std::string WaylandKey(std::string_view w, std::string_view runtimeDir) {
  if (w.front() == '/') {
    // The slash test keeps "/run/user/10001/w" from matching the folder "/run/user/1000", and the
    // size test leaves at least one character for the name.
    if (!runtimeDir.empty() && w.size() > runtimeDir.size() + 1 && w.starts_with(runtimeDir) &&
        w[runtimeDir.size()] == '/') {
      w.remove_prefix(runtimeDir.size() + 1);
    } else {
      return "wayland-path-" + FileNamePart(w);
    }
  }
  return "wayland-" + FileNamePart(w);
}

// A folder opened without following a link, for the checks and the lock
// files inside it: what is checked is what is used.
int OpenFolder(const std::string& path, std::string* problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  // Saved first, because lstat below may overwrite errno.
  const int error = errno;
  struct stat st {};
  *problem = error == ENOENT                                         ? "does not exist"
             : lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)  ? "is a symbolic link"
             : error == ENOTDIR                                      ? "is not a folder"
                                                                     : std::strerror(error);
  return -1;
}

// Tests the open descriptor, so a folder swapped in at the path later cannot change the answer.
// The mask ignores the setgid and sticky bits: 02700 passes, 0750 does not.
std::string Private(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid()) return "belongs to another user";
  if ((st.st_mode & 0777) != 0700) return "is not of mode 0700";
  return "";
}

// A usable $XDG_RUNTIME_DIR is the user's own, and no one else may write
// into it (or they could put a folder of theirs in place of ours).
std::string CheckRuntimeDir(const char* dir) {
  if (!dir || !*dir) return "is not set";
  if (dir[0] != '/') return "is not an absolute path";
  std::string problem;
  const int fd = OpenFolder(dir, &problem);
  if (fd < 0) return problem;
  // Looser than Private, since others may read here: 0755 passes, but 0775 has the group's write
  // bit and fails.
  struct stat st {};
  if (fstat(fd, &st) != 0) problem = std::strerror(errno);
  else if (st.st_uid != geteuid()) problem = "belongs to another user";
  else if (st.st_mode & 022) problem = "may be written by others";
  close(fd);
  return problem;
}

void Note(std::string* problems, const std::string& where, const std::string& problem) {
  if (!problems->empty()) *problems += "; ";
  *problems += where + " " + problem;
}

std::vector<int> ParseFds(const char* list) {
  std::vector<int> fds;
  if (!list) return fds;
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // At most five digits, so atoi cannot overflow.
    if (AllDigits(item) && item.size() < 6) {
      const int fd = std::atoi(std::string(item).c_str());
      // Leaves out the standard streams and numbers that are not open in this process.
      if (fd > 2 && fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return fds;
}

// Device and inode name the file itself, however often and by whichever path it was opened.
bool SameFile(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string DisplayKey(const char* x11Display, const char* waylandDisplay, const char* runtimeDir) {
  // DISPLAY wins when both are set; an empty variable counts as unset.
  if (x11Display && *x11Display) return X11Key(x11Display);
  if (waylandDisplay && *waylandDisplay) return WaylandKey(waylandDisplay, runtimeDir ? runtimeDir : "");
  return "none";
}

std::string CheckPrivateFolder(const std::string& path, bool create) {
  // An existing folder is no error here; the checks below judge it like a new one.
  if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  std::string problem;
  const int fd = OpenFolder(path, &problem);
  if (fd < 0) return problem;
  problem = Private(fd);
  close(fd);
  return problem;
}

// The pointers are getenv's own, so the lock is to be built before the environment changes.
Places FromEnvironment() {
  Places p;
  p.x11Display = std::getenv("DISPLAY");
  p.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
  p.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  p.privateDir = "/tmp/marvisto-" + std::to_string(geteuid());
  p.inherited = std::getenv(marvisto::guardian::kLockVariable);
  return p;
}

RunLock::RunLock(const Places& places) {
  // For DISPLAY=":0.0" this is "display-x11-0.lock".
  const std::string name = "display-" + DisplayKey(places.x11Display, places.waylandDisplay, places.runtimeDir) + ".lock";
  std::vector<std::string> folders;
  if (const std::string bad = CheckRuntimeDir(places.runtimeDir); bad.empty()) {
    folders.push_back(std::string(places.runtimeDir) + "/marvisto");
  } else {
    Note(&problems_, "$XDG_RUNTIME_DIR", bad);
  }
  folders.push_back(places.privateDir);

  std::vector<int> inherited = ParseFds(places.inherited);
  bool other = false;
  for (const std::string& folder : folders) {
    if (const std::string bad = CheckPrivateFolder(folder, true); !bad.empty()) {
      Note(&problems_, folder, bad);
      continue;
    }
    std::string problem;
    const int dir = OpenFolder(folder, &problem);
    if (dir < 0 || !Private(dir).empty()) {  // replaced since the check
      Note(&problems_, folder, problem.empty() ? "changed while it was checked" : problem);
      if (dir >= 0) close(dir);
      continue;
    }
    // Opened relative to the checked folder's descriptor, not by path, so both refer to the same
    // folder.
    int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (fd < 0) {
      Note(&problems_, folder + "/" + name, std::strerror(errno));
      continue;
    }
    // The run this one takes over holds the lock on this very open file:
    // keep using it, and the lock never lapses in between.
    for (auto it = inherited.begin(); it != inherited.end(); ++it) {
      // An flock belongs to the open file, not the process: a fresh descriptor would conflict with
      // the inherited one, so that one replaces it.
      if (SameFile(*it, fd)) {
        close(fd);
        fd = *it;
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        inherited.erase(it);
        break;
      }
    }
    // On an inherited descriptor that already holds the lock this succeeds at once. Any failure
    // counts as another run.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      other = true;
      break;
    }
    fds_.push_back(fd);
  }
  // What was handed on for another display, or nothing that matched, is
  // not this run's to hold.
  for (const int fd : inherited) close(fd);
  // All or nothing: a lock already taken in the first folder is given up when the second is
  // refused.
  if (other) {
    for (const int fd : fds_) close(fd);
    fds_.clear();
    outcome_ = Outcome::OtherRun;
  } else {
    // One locked folder is enough for Held, even if the other had a problem.
    outcome_ = fds_.empty() ? Outcome::NoFolder : Outcome::Held;
  }
}

RunLock::~RunLock() {
  // The lock itself lasts while another process, such as the guardian, keeps a copy of the
  // descriptor. The file stays: if it were unlinked, a later run could lock a new file of that
  // name beside a holder of the old one.
  for (const int fd : fds_) close(fd);
}

}  // namespace win16::instances
