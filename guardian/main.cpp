// marvisto-guardian: watches one protected run of the saver. It covers every
// monitor beneath the saver's windows; when the run's process dies without
// saying it ended normally, it takes the keyboard and the pointer, puts its
// cover on top and starts a new run, which asks for the password again and
// takes the grabs over when its window shows. Too many deaths in a row and
// it starts no more runs: the screen stays covered and grabbed.
//   marvisto-guardian <link descriptor> <saver program>
// The link is the run's end of a socket pair (see protocol.h). The guardian
// uses X only: no fonts, no network, no settings.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "guardian/cover.h"
#include "guardian/protocol.h"
#include "guardian/watch.h"

namespace marvisto::guardian {
namespace {

uint64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void Send(int link, char byte) {
  if (link >= 0) send(link, &byte, 1, MSG_NOSIGNAL);  // a run that is gone is seen as gone on the next read
}

// Starts `saver` in run mode with the run's end of a new link in its
// environment; returns the guardian's end, or -1.
int StartRun(const char* saver, pid_t* pid) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  *pid = fork();
  if (*pid == 0) {
    // The run lock's descriptors are inherited as they are (see protocol.h).
    fcntl(ends[1], F_SETFD, 0);
    setenv(kLinkVariable, std::to_string(ends[1]).c_str(), 1);
    execl(saver, saver, "/s", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  if (*pid < 0) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

void Report(pid_t pid) {
  if (pid <= 0) {
    std::fprintf(stderr, "marvisto-guardian: the saver's process is gone without ending its run\n");
    return;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return;
  if (WIFSIGNALED(status)) std::fprintf(stderr, "marvisto-guardian: the saver was killed by signal %d\n", WTERMSIG(status));
  else std::fprintf(stderr, "marvisto-guardian: the saver ended with code %d without ending its run\n", WEXITSTATUS(status));
}

int Guard(int link, const char* saver) {
  Cover cover;
  if (!cover.Show()) {
    std::fprintf(stderr, "marvisto-guardian: cannot cover the display\n");
    return 1;
  }
  fcntl(cover.Fd(), F_SETFD, FD_CLOEXEC);
  Send(link, kCovered);

  Watch watch;
  pid_t child = 0;  // the run this guardian started; the first one is not its child
  uint64_t grabsAskedAt = 0, nextGrabAt = 0;
  for (;;) {
    const uint64_t now = NowMs();
    const bool grabbing = watch.WantsGrabs() && !cover.Grabbed();
    if (grabbing && now >= nextGrabAt && !cover.Grab()) nextGrabAt = now + GrabRetryMs(now - grabsAskedAt);

    pollfd fds[2] = {{cover.Fd(), POLLIN, 0}, {link, POLLIN, 0}};
    const int wait = watch.WantsGrabs() && !cover.Grabbed() ? static_cast<int>(nextGrabAt > now ? nextGrabAt - now : 0) : -1;
    if (poll(fds, link >= 0 ? 2 : 1, wait) < 0 && errno != EINTR) return 1;

    if (cover.TakeEvents() && watch.KeepsOnTop()) cover.Raise();
    if (!cover.Alive()) return 1;  // the display is gone, and the session with it

    Actions actions;
    if (link >= 0 && fds[1].revents) {
      char bytes[16];
      const ssize_t n = recv(link, bytes, sizeof bytes, 0);
      if (n > 0) {
        for (ssize_t i = 0; i < n && !actions.end; ++i) {
          const Actions a = watch.OnByte(bytes[i]);
          if (a.goBeneath) cover.GoBeneathTop();
          if (a.releaseGrabs) cover.Release();
          if (a.answerFree) Send(link, kGrabsFree);
          actions.end = a.end;
        }
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(link);
        link = -1;
        if (watch.phase() != Phase::Done) Report(child);
        child = 0;
        actions = watch.OnRunGone(NowMs());
      }
    }
    if (actions.end) {
      // The saver's window is gone: uncover, and end as the run did.
      cover.Close();
      int status = 0;
      if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) return WEXITSTATUS(status);
      return 0;
    }
    if (actions.raiseCover) cover.Raise();
    if (actions.takeGrabs) {
      grabsAskedAt = nextGrabAt = NowMs();
      if (!cover.Grab()) nextGrabAt = grabsAskedAt + GrabRetryMs(0);
    }
    while (actions.startRun) {
      link = StartRun(saver, &child);
      if (link >= 0) break;
      actions = watch.OnRunGone(NowMs());  // a run that cannot start died at once
    }
    if (watch.phase() == Phase::FailedClosed && (actions.takeGrabs || actions.raiseCover)) {
      std::fprintf(stderr,
                   "marvisto-guardian: %d runs died within %llu s; the screen stays locked. To recover, switch to "
                   "another console and kill process %d\n",
                   kMaxDeaths, static_cast<unsigned long long>(kDeathWindowMs / 1000), static_cast<int>(getpid()));
    }
  }
}

}  // namespace
}  // namespace marvisto::guardian

int main(int argc, char** argv) {
  char* end = nullptr;
  const long link = argc == 3 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 3 || *end != '\0' || link < 3 || fcntl(static_cast<int>(link), F_GETFD) < 0 || argv[2][0] != '/') {
    std::fprintf(stderr, "usage: marvisto-guardian <link descriptor> <absolute path of the saver>\n");
    return 2;
  }
  // Only the run's end ends the guardian: not its terminal, nor a signal to
  // the saver's process group.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  setsid();
  fcntl(static_cast<int>(link), F_SETFD, FD_CLOEXEC);
  return marvisto::guardian::Guard(static_cast<int>(link), argv[2]);
}
