// marvisto-guardian: the lock of one protected run of the saver, in the
// process that the caller started (the start-up forks, and its parent
// becomes this program). Before the saver's first line runs it covers every
// monitor and grabs the keyboard and the pointer on the root window; it
// keeps both for the whole run, reads every key, button and pointer motion
// and passes them on to the saver over the link. When the saver's process
// dies without saying it ended normally, the cover goes on top and a new run
// starts, which asks for the password again; a run that stops answering is
// killed and started again. Too many deaths in a row and it starts no more
// runs: the screen stays covered and grabbed, and the cover says how to get
// the desktop back. At the normal end the focus goes back to where it was,
// the grabs go, and the guardian ends with the saver's status.
//   marvisto-guardian <link descriptor> <saver program> <saver's process id>
// The link is the guardian's end of a socket pair (see protocol.h). The
// guardian uses X only: no fonts of its own, no network, no settings.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "guardian/cover.h"
#include "guardian/protocol.h"
#include "guardian/watch.h"
#include "platform/backend/x11/lock_schedule.h"

namespace marvisto::guardian {
namespace {

using win16::backend::x11::LockSchedule;

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Signals that end a process by default but are no one's way to end the
// lock: a terminal's, a session's, a job control's, a stray kill.
constexpr int kIgnored[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                            SIGTSTP, SIGTTIN,   SIGTTOU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGXFSZ};

bool Send(int link, const char* bytes, size_t n) {
  // Never waits: a run that does not read loses what it does not read.
  return link >= 0 && send(link, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(n);
}
bool Send(int link, char kind) { return Send(link, &kind, 1); }

void SendPassword(int link, const std::string& password) {
  std::string m(1, kPassword);
  m += password;
  Send(link, m.data(), m.size());
}

// Starts `saver` in run mode with the run's end of a new link in its
// environment, and tells it its protection and that the screen is covered;
// returns the guardian's end, or -1.
int StartRun(const char* saver, const std::string& password, pid_t* pid) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  const std::string link = std::to_string(ends[1]);
  *pid = fork();
  if (*pid == 0) {
    // Only async-signal-safe calls between fork and exec. The run lock's
    // descriptors are inherited as they are (see protocol.h).
    for (const int s : kIgnored) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);  // a signal to the guardian's group is not the saver's
    fcntl(ends[1], F_SETFD, 0);
    setenv(kLinkVariable, link.c_str(), 1);
    execl(saver, saver, "/s", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  if (*pid < 0) {
    close(ends[0]);
    return -1;
  }
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  SendPassword(ends[0], password);
  Send(ends[0], kCovered);
  return ends[0];
}

std::string Said(int status) {
  char text[64];
  if (WIFSIGNALED(status)) std::snprintf(text, sizeof text, "was killed by signal %d", WTERMSIG(status));
  else std::snprintf(text, sizeof text, "ended with code %d without ending its run", WEXITSTATUS(status));
  return text;
}

std::vector<std::string> Recovery(const std::string& what) {
  const passwd* pw = getpwuid(getuid());
  const std::string user = pw && pw->pw_name ? pw->pw_name : "your user";
  return {"Marvisto: " + what,
          "This screen stays locked, and no more runs of the saver are started.",
          "To get the desktop back without the password: switch to another console (Ctrl+Alt+F2),",
          "log in as " + user + " and run",
          "    pkill -KILL -u " + user + " -f marvisto-guardian",
          "or: kill -KILL " + std::to_string(getpid()) + "   (this lock's process). The desktop then comes back as it was."};
}

class Guardian {
 public:
  Guardian(int link, const char* saver, pid_t child) : link_(link), saver_(saver), child_(child) {}
  int Run();

 private:
  bool ReadPassword();
  void Message(const char* m, size_t n, uint64_t now);
  void RunGone(uint64_t now);
  void Reap(bool wait);
  int EndStatus();

  int link_;
  const char* saver_;
  pid_t child_;
  std::string password_;
  Cover cover_;
  Watch watch_;
  std::optional<int> status_;  // of the run that ended or died, once reaped
  bool ended_ = false;
  uint64_t grabsFrom_ = 0, nextGrab_ = 0, nextPing_ = 0, heard_ = 0;
  std::optional<uint64_t> startAt_;
  int sigchld_ = -1;
};

bool Guardian::ReadPassword() {
  // The start-up wrote it before this program started: it is there.
  pollfd p{link_, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return false;
  char m[kMaxMessage];
  const ssize_t n = recv(link_, m, sizeof m, 0);
  if (n < 1 || m[0] != kPassword || static_cast<size_t>(n) > 1 + kMaxPassword) return false;
  password_.assign(m + 1, static_cast<size_t>(n - 1));
  std::memset(m, 0, sizeof m);
  return true;
}

void Guardian::Reap(bool wait) {
  int status = 0;
  for (;;) {
    const pid_t pid = waitpid(-1, &status, (wait ? 0 : WNOHANG) | WUNTRACED);
    if (pid <= 0) return;
    if (WIFSTOPPED(status)) {
      // A stopped saver reads nothing; it goes on.
      kill(pid, SIGCONT);
      continue;
    }
    if (pid == child_) {
      status_ = status;
      child_ = 0;
      return;
    }
  }
}

void Guardian::Message(const char* m, size_t n, uint64_t now) {
  heard_ = now;
  if (n == 0) return;
  if (m[0] == kCursor && n == 2) cover_.ShowPointer(m[1] == '1');
  if (m[0] == kEnded) ended_ = true;
  const Actions a = watch_.OnMessage(m[0]);
  if (a.goBeneath) cover_.GoBeneathTop();
}

void Guardian::RunGone(uint64_t now) {
  close(link_);
  link_ = -1;
  if (!ended_) {
    // Its link is closed without its word: it is gone, or as good as gone.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      Reap(true);
    }
    std::fprintf(stderr, "marvisto-guardian: the saver %s\n",
                 status_ ? Said(*status_).c_str() : "is gone without ending its run");
  }
  const Actions a = watch_.OnRunGone(now);
  if (a.raiseCover) cover_.Raise();
  if (a.startAtMs) startAt_ = a.startAtMs;
  if (a.failedClosed) {
    const std::string what = std::to_string(kMaxDeaths) + " runs of the saver died within " +
                             std::to_string(kDeathWindowMs / 1000) + " s (the last " +
                             (status_ ? Said(*status_) : std::string("is gone")) + ").";
    std::fprintf(stderr, "marvisto-guardian: %s The screen stays locked. To recover, switch to another console "
                         "and run: pkill -KILL -f marvisto-guardian\n", what.c_str());
    cover_.Say(Recovery(what));
  }
  status_.reset();
}

int Guardian::EndStatus() {
  if (child_ > 0) Reap(true);
  if (!status_) return 0;
  if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  return 128 + WTERMSIG(*status_);
}

int Guardian::Run() {
  if (!ReadPassword()) {
    std::fprintf(stderr, "marvisto-guardian: the start-up gave no protection over the link\n");
    return 1;
  }
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  sigchld_ = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
  if (!cover_.Show()) {
    std::fprintf(stderr, "marvisto-guardian: cannot cover the display; the protected run does not start\n");
    return 1;
  }
  fcntl(cover_.Fd(), F_SETFD, FD_CLOEXEC);
  fcntl(link_, F_SETFL, O_NONBLOCK);
  grabsFrom_ = nextGrab_ = NowMs();
  if (!cover_.Grab()) nextGrab_ = grabsFrom_ + LockSchedule::RetryDelayMs(0);
  Send(link_, kCovered);
  heard_ = nextPing_ = NowMs();

  for (;;) {
    uint64_t now = NowMs();
    if (!cover_.Grabbed() && now >= nextGrab_ && !cover_.Grab())
      nextGrab_ = now + LockSchedule::RetryDelayMs(now - grabsFrom_);
    if (startAt_ && now >= *startAt_ && link_ < 0) {
      startAt_.reset();
      link_ = StartRun(saver_, password_, &child_);
      heard_ = nextPing_ = now;
      if (link_ >= 0) {
        watch_.Started();
      } else {
        watch_.Started();
        RunGone(now);  // a run that cannot start died at once
        continue;
      }
    }
    if (link_ >= 0 && now >= nextPing_) {
      Send(link_, kPing);
      nextPing_ = now + kPingMs;
      if (now - heard_ >= kSilentMs && child_ > 0) {
        std::fprintf(stderr, "marvisto-guardian: the saver has not answered for %llu s; it is started again\n",
                     static_cast<unsigned long long>(kSilentMs / 1000));
        kill(child_, SIGKILL);
        heard_ = now;
      }
    }

    uint64_t due = UINT64_MAX;
    if (!cover_.Grabbed()) due = std::min(due, nextGrab_);
    if (startAt_) due = std::min(due, *startAt_);
    if (link_ >= 0) due = std::min(due, nextPing_);
    const int wait = due == UINT64_MAX ? -1 : static_cast<int>(due > now ? due - now : 0);
    pollfd fds[3] = {{cover_.Fd(), POLLIN, 0}, {sigchld_, POLLIN, 0}, {link_, POLLIN, 0}};
    if (poll(fds, link_ >= 0 ? 3 : 2, wait) < 0 && errno != EINTR) return 1;

    const bool forwards = watch_.Forwards() && link_ >= 0;
    const bool covered = cover_.TakeEvents([&](const xcb_generic_event_t& e) {
      // Keys that come while no run is there are nobody's.
      if (!forwards) return;
      char m[kMaxMessage];
      m[0] = kInput;
      std::memcpy(m + 1, &e, kEventBytes);
      Send(link_, m, sizeof m);
    });
    if (covered && watch_.KeepsOnTop()) cover_.Raise();
    if (!cover_.Alive()) {
      std::fprintf(stderr, "marvisto-guardian: the connection to the display was lost\n");
      if (child_ > 0) kill(child_, SIGKILL);
      return 1;
    }
    if (fds[1].revents) {
      signalfd_siginfo info;
      while (read(sigchld_, &info, sizeof info) > 0) {
      }
      Reap(false);
    }
    now = NowMs();
    while (link_ >= 0) {
      char m[kMaxMessage];
      const ssize_t n = recv(link_, m, sizeof m, 0);
      if (n > 0) {
        Message(m, static_cast<size_t>(n), now);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      RunGone(now);
      if (watch_.phase() == Phase::Done) {
        const int status = EndStatus();
        cover_.GiveBack();
        cover_.Close();
        return status;
      }
    }
  }
}

}  // namespace
}  // namespace marvisto::guardian

int main(int argc, char** argv) {
  char* end = nullptr;
  const long link = argc == 4 ? std::strtol(argv[1], &end, 10) : -1;
  char* pidEnd = nullptr;
  const long pid = argc == 4 ? std::strtol(argv[3], &pidEnd, 10) : -1;
  if (argc != 4 || *end != '\0' || link < 3 || fcntl(static_cast<int>(link), F_GETFD) < 0 || argv[2][0] != '/' ||
      *pidEnd != '\0' || pid <= 0) {
    std::fprintf(stderr, "usage: marvisto-guardian <link descriptor> <absolute path of the saver> <its process id>\n");
    return 2;
  }
  for (const int s : marvisto::guardian::kIgnored) signal(s, SIG_IGN);
  fcntl(static_cast<int>(link), F_SETFD, FD_CLOEXEC);
  return marvisto::guardian::Guardian(static_cast<int>(link), argv[2], static_cast<pid_t>(pid)).Run();
}
