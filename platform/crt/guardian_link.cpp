/*
 * Holds one stream socket to a separate guardian process and trades single bytes with it. The
 * socket is either inherited, its number passed in an environment variable, or one end of a pair
 * whose other end goes to a program forked and executed here. Waits are bounded by a timeout, and
 * a closed or failing socket drops the link, after which the calls that use it return at once.
 */
#include "platform/crt/guardian_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guardian/protocol.h"
#include "platform/user/clock.h"

namespace win16::guardian {
namespace {

namespace protocol = marvisto::guardian;

void Drop() {
  if (LinkState().link >= 0) close(LinkState().link);
  LinkState().link = -1;
}

int64_t NowMs() { return static_cast<int64_t>(clock::RealMs()); }

// Reads from the link until `want` arrives; false on timeout, or when the
// guardian is gone (the link is dropped then).
bool AwaitByte(char want, int waitMs) {
  // The deadline is fixed once, so interruptions and unwanted bytes do not extend the wait: with
  // waitMs 500 and another byte after 200 ms, the next poll gets 300.
  const int64_t end = NowMs() + waitMs;
  while (LinkState().link >= 0) {
    const int64_t left = end - NowMs();
    if (left <= 0) return false;
    pollfd p{LinkState().link, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char bytes[8];
    const ssize_t got = recv(LinkState().link, bytes, sizeof bytes, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      std::fprintf(stderr, "marvisto: the guardian is gone; this run goes on unwatched\n");
      Drop();
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (bytes[i] == want) return true;
    }
  }
  return false;
}

// MSG_NOSIGNAL turns a closed peer into a send error, which drops the link, where SIGPIPE would by
// default end the process.
void Say(char byte) {
  if (LinkState().link >= 0 && send(LinkState().link, &byte, 1, MSG_NOSIGNAL) != 1) Drop();
}

}  // namespace

bool Adopt() {
  const char* value = std::getenv(protocol::kLinkVariable);
  if (!value) return false;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  unsetenv(protocol::kLinkVariable);
  struct stat st {};
  // Rejects an empty value, trailing text such as "7x", the standard streams 0 to 2, and numbers
  // that are not an open socket.
  if (*value == '\0' || *end != '\0' || fd < 3 || fd > 65535 || fstat(static_cast<int>(fd), &st) != 0 ||
      !S_ISSOCK(st.st_mode)) {
    return false;
  }
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  Drop();
  LinkState().link = static_cast<int>(fd);
  LinkState().started = false;
  LinkState().handedOver = false;
  return true;
}

bool Start(const std::string& program, const std::string& saver, const std::vector<int>& lockFds) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    std::fprintf(stderr, "marvisto: no guardian (%s); this protected run goes on unwatched\n", std::strerror(errno));
    return false;
  }
  // The guardian keeps the lock's descriptors and hands them on; its runs
  // find them named here.
  setenv(protocol::kLockVariable, protocol::LockList(lockFds).c_str(), 1);
  // Built before the fork, since allocating memory is not async-signal-safe.
  const std::string link = std::to_string(ends[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    fcntl(ends[1], F_SETFD, 0);
    for (const int fd : lockFds) fcntl(fd, F_SETFD, 0);
    execl(program.c_str(), program.c_str(), link.c_str(), saver.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, the guardian's exit would never read as end of file on the other
  // end.
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    std::fprintf(stderr, "marvisto: no guardian (%s); this protected run goes on unwatched\n", std::strerror(errno));
    return false;
  }
  Drop();
  LinkState().link = ends[0];
  LinkState().started = true;
  LinkState().handedOver = false;
  return true;
}

void WaitCovered(int waitMs) {
  if (LinkState().link < 0 || !LinkState().started) return;
  // Cleared before waiting, so each Start is waited for at most once, even after a timeout.
  LinkState().started = false;
  if (!AwaitByte(protocol::kCovered, waitMs) && LinkState().link >= 0)
    std::fprintf(stderr, "marvisto: the guardian has not covered the display yet\n");
}

bool SaverShown(int waitMs) {
  if (LinkState().link < 0 || LinkState().handedOver) return false;
  // The grabs are asked for once per link; later calls return false, whatever the first one
  // returned.
  LinkState().handedOver = true;
  Say(protocol::kGiveGrabs);
  if (AwaitByte(protocol::kGrabsFree, waitMs)) return true;
  if (LinkState().link >= 0) std::fprintf(stderr, "marvisto: the guardian has not let go of the grabs\n");
  return false;
}

void Ended() {
  Say(protocol::kEnded);
  Drop();
}

bool Linked() { return LinkState().link >= 0; }

State::~State() {
  if (link >= 0) close(link);
}

}  // namespace win16::guardian
