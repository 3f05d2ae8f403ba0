#include "platform/crt/window_mode.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user/loop.h"
#include "platform/win16.h"

namespace win16::crt {
namespace {

// Runs only while a call blocks outside the loop (loop::BlockingCall): the
// run is to end and nothing of it is in the middle of being written, so the
// program ends here, as a run that ends does, with 0.
void EndNow(int) { _exit(0); }

bool Is(const char* arg, const char* name) {
  // "-name" or "--name".
  if (arg[0] != '-') return false;
  const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
  return std::strcmp(rest, name) == 0;
}

}  // namespace

std::optional<uint32_t> ParseWindowId(const char* text) {
  if (!text || !*text) return std::nullopt;
  int base = 10;
  const char* digits = text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(digits, &end, base);
  if (errno != 0 || *end != '\0' || v == 0 || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::optional<WindowMode> RecogniseWindowMode(int argc, const char* const* argv, const char* xscreensaverWindow) {
  // Each option at most once, in any order: a preview passes both
  // ("-root --window-id ID"), and then the window it names is the one.
  bool root = false, window = false;
  std::optional<uint32_t> id;
  for (int i = 1; i < argc; ++i) {
    if (!root && Is(argv[i], "root")) {
      root = true;
    } else if (!window && Is(argv[i], "window-id")) {
      window = true;
      if (i + 1 < argc) id = ParseWindowId(argv[++i]);
    } else {
      return std::nullopt;
    }
  }
  if (!root && !window) return std::nullopt;
  WindowMode m;
  if (window) {
    if (id) m.host.id = *id;
    else m.problem = "-window-id needs a window number (hex with 0x, or decimal)";
  } else if (const auto named = ParseWindowId(xscreensaverWindow)) {
    m.host.id = *named;
  } else {
    m.host.root = true;
  }
  return m;
}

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
