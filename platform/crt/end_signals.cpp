#include "platform/crt/end_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/user/loop.h"

namespace win16::crt {
namespace {

// Runs only while a call blocks outside the loop (loop::BlockingCall): the
// run is to end and nothing of it is in the middle of being written, so the
// program ends here, as a run that ends does, with 0.
void EndNow(int) { _exit(0); }

}  // namespace

bool EndRunOnSignals(const HWND* saver) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Blocked, they wait in the descriptor for the loop to take them.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    return false;
  }
  struct sigaction now {};
  now.sa_handler = EndNow;
  now.sa_mask = set;
  if (sigaction(SIGTERM, &now, nullptr) == 0 && sigaction(SIGINT, &now, nullptr) == 0)
    loop::EndsRunWhileBlocked(set);
  loop::Watch(fd, POLLIN, [fd, saver](short) {
    signalfd_siginfo info;
    bool any = false;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
    if (!any) return;
    if (*saver && IsWindow(*saver)) PostMessage(*saver, WM_CLOSE, 0, 0);
    else PostQuitMessage(0);
  });
  return true;
}

}  // namespace win16::crt
