#include "platform/winsock/fetch_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "guardian/program.h"

extern char** environ;

namespace win16::winsock::fetch {

namespace {

constexpr int kNoBufs = 10055;  // WSAENOBUFS: the layer cannot make the link
constexpr int kMFile = 10024;   // WSAEMFILE: no descriptor left

// What the fetcher inherits of the environment: the proxy and certificate
// variables matter to it; the lock's descriptors and the display do not.
bool Kept(const char* entry) {
  static const char* const dropped[] = {"MARVISTO_", "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY="};
  for (const char* prefix : dropped) {
    if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return false;
  }
  return true;
}

}  // namespace

Started Start(const char* address) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return {-1, -1, errno == EMFILE || errno == ENFILE ? kMFile : kNoBufs};
  }
  // The layer only reads; the fetcher only writes.
  shutdown(ends[0], SHUT_WR);
  shutdown(ends[1], SHUT_RD);

  const std::string program = marvisto::guardian::ProgramBeside(marvisto::guardian::SelfPath(), "marvisto-fetch",
                                                                MARVISTO_FETCH_PATH);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, ends[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Its own process group: a signal to the program's group is not its, and
  // the program ends it by its id.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    if (Kept(*e)) env.push_back(*e);
  }
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &files, &attr, argv, env.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  close(ends[1]);
  if (failed != 0) {
    close(ends[0]);
    return {-1, -1, kNoBufs};
  }
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  return {ends[0], static_cast<int>(pid), 0};
}

void Stop(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace win16::winsock::fetch
