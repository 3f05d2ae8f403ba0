/*
 * Joins a protected run to its guardian process over one socket, whose descriptor every function
 * here shares through LinkState(). The run gets it either from Adopt, which takes an inherited
 * descriptor named in the environment, or from BecomeGuardian, which makes a socket pair and
 * forks. WaitCovered, SaverShown and Ended then speak on it, in messages of one kind byte and an
 * optional body. A failed send or a closed peer sets the link to -1, after which those calls send
 * nothing and waits return false.
 */
#include "platform/crt/guardian_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

// Reads messages from the link until one of kind `want` arrives, copying
// its body into `body` when given; false on timeout, or when the guardian
// is gone (the link is dropped then).
bool Await(char want, int waitMs, std::string* body = nullptr) {
  // The deadline is fixed once, so interruptions and skipped messages use up the same wait: with
  // 2000 ms and an unwanted message after 500, the next poll gets 1500.
  const int64_t end = NowMs() + waitMs;
  while (LinkState().link >= 0) {
    const int64_t left = end - NowMs();
    if (left <= 0) return false;
    pollfd p{LinkState().link, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char m[protocol::kMaxMessage];
    const ssize_t got = recv(LinkState().link, m, sizeof m, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 means the guardian's end closed. Past this check at least the kind byte is there, so m[0]
    // and got - 1 are valid.
    if (got <= 0) {
      Drop();
      return false;
    }
    // A message of another kind is consumed and lost, so callers must wait for kinds in the order
    // they are sent: the password first, then the cover.
    if (m[0] != want) continue;
    if (body) body->assign(m + 1, static_cast<size_t>(got - 1));
    std::memset(m, 0, sizeof m);
    return true;
  }
  return false;
}

void Say(char kind) {
  // MSG_NOSIGNAL turns a send to a dead guardian into an error; SIGPIPE would end the saver.
  if (LinkState().link >= 0 && send(LinkState().link, &kind, 1, MSG_NOSIGNAL) != 1) Drop();
}

}  // namespace

bool Adopt(std::string* password) {
  const char* value = std::getenv(protocol::kLinkVariable);
  if (!value) return false;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  // The whole value must be a number above the standard descriptors: "7" passes, "7x" and "2" do
  // not.
  const bool named = *value != '\0' && *end == '\0' && fd >= 3 && fd <= 65535;
  // Cleared before the checks, so even a refused value is not inherited by later children.
  unsetenv(protocol::kLinkVariable);
  struct stat st {};
  if (!named || fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  Drop();
  LinkState().link = static_cast<int>(fd);
  LinkState().shown = false;
  // The guardian said it before this program started.
  if (Await(protocol::kPassword, 2000, password)) return true;
  Drop();
  return false;
}

bool BecomeGuardian(const std::string& program, const std::string& saver, const std::vector<int>& lockFds,
                    const std::string& password) {
  // Checked before the fork, while failure can still be returned to the caller.
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "marvisto: cannot start the guardian %s (%s); the protected run does not start\n",
                 program.c_str(), std::strerror(errno));
    return false;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    std::fprintf(stderr, "marvisto: no link to a guardian (%s); the protected run does not start\n",
                 std::strerror(errno));
    return false;
  }
  // What the guardian reads first, waiting on its end already.
  std::string m(1, protocol::kPassword);
  m += password.substr(0, protocol::kMaxPassword);
  // The socket buffers this until the guardian reads ends[0], which keeps the password out of its
  // arguments and environment.
  const bool told = send(ends[1], m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
  std::memset(m.data(), 0, m.size());
  if (!told) {
    std::fprintf(stderr, "marvisto: no link to a guardian (%s); the protected run does not start\n",
                 std::strerror(errno));
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  // The guardian keeps the lock's descriptors and hands them on; its runs
  // find them named here.
  setenv(protocol::kLockVariable, protocol::LockList(lockFds).c_str(), 1);
  const std::string link = std::to_string(ends[0]);
  // Output still buffered at the fork would be written by both processes.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "marvisto: cannot start the saver beside its guardian (%s); the protected run does not "
                         "start\n", std::strerror(errno));
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (child == 0) {
    // The saver. A signal to the caller's process group is not its.
    setpgid(0, 0);
    // A copy of the guardian's end kept here would hide the guardian's death from recv.
    close(ends[0]);
    Drop();
    LinkState().link = ends[1];
    LinkState().shown = false;
    return true;
  }
  // The caller's process becomes the lock.
  close(ends[1]);
  // The guardian's end and the locks must stay open across execl. The child's own descriptor flags
  // are unaffected.
  fcntl(ends[0], F_SETFD, 0);
  for (const int fd : lockFds) fcntl(fd, F_SETFD, 0);
  const std::string pid = std::to_string(child);
  execl(program.c_str(), program.c_str(), link.c_str(), saver.c_str(), pid.c_str(), static_cast<char*>(nullptr));
  std::fprintf(stderr, "marvisto: cannot start the guardian %s (%s); the protected run does not start\n",
               program.c_str(), std::strerror(errno));
  // execl returns only on failure, when the child already runs as a saver without its lock, so it
  // is ended and reaped.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  _exit(1);
}

bool WaitCovered(int waitMs) { return Await(protocol::kCovered, waitMs); }

void SaverShown() {
  if (LinkState().link < 0 || LinkState().shown) return;
  LinkState().shown = true;
  Say(protocol::kShown);
}

void Ended() {
  // Sent before the close, since a bare close is also what a dying run leaves behind.
  Say(protocol::kEnded);
  Drop();
}

bool Linked() { return LinkState().link >= 0; }
int LinkFd() { return LinkState().link; }

State::~State() {
  if (link >= 0) close(link);
}

}  // namespace win16::guardian
