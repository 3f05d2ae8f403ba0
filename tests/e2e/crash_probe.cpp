// Kills a process with SIGKILL and watches the screen from that moment: how
// many frames show the desktop's colour (magenta) from 100 ms on, and when a
// prompt (a lit area of some size, neither black nor magenta) first shows.
// A command given after the time is started right after the kill (a stream
// of keys, say), and ended when the watch ends.
//   crash_probe <pid> <watch ms> [command...]
// Prints one line: frames=N late_magenta=K last_magenta_ms=T prompt_ms=P
// (P is -1 when no prompt showed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_probe <pid> <watch ms> [command...]\n");
    return 2;
  }
  const pid_t victim = static_cast<pid_t>(std::atoi(argv[1]));
  const long long watchMs = std::atoll(argv[2]);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy || victim <= 0) {
    std::fprintf(stderr, "crash_probe: no display or no process\n");
    return 2;
  }
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes a{};
  XGetWindowAttributes(dpy, root, &a);
  const long pixels = static_cast<long>(a.width) * a.height;

  if (kill(victim, SIGKILL) != 0) {
    std::perror("crash_probe: kill");
    return 2;
  }
  const long long start = NowMs();
  pid_t helper = 0;
  if (argc > 3) {
    helper = fork();
    if (helper == 0) {
      execvp(argv[3], argv + 3);
      _exit(127);
    }
  }
  int frames = 0, lateMagenta = 0;
  long long lastMagenta = -1, prompt = -1;
  for (long long t = 0; t < watchMs; t = NowMs() - start) {
    XImage* image = XGetImage(dpy, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) break;
    const long long at = NowMs() - start;  // when the server had the frame
    long magenta = 0, lit = 0;
    for (int y = 0; y < a.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = image->bits_per_pixel == 32 ? row[x] & 0xFFFFFF : XGetPixel(image, x, y) & 0xFFFFFF;
        if (p == 0xFF00FF) ++magenta;
        else if (p != 0) ++lit;
      }
    }
    XDestroyImage(image);
    ++frames;
    if (magenta > 0) {
      lastMagenta = at;
      if (at >= 100) ++lateMagenta;
    }
    if (prompt < 0 && lit * 50 > pixels) prompt = at;  // over 2% of the screen
    usleep(5000);
  }
  if (helper > 0) {
    kill(helper, SIGTERM);
    waitpid(helper, nullptr, 0);
  }
  std::printf("frames=%d late_magenta=%d last_magenta_ms=%lld prompt_ms=%lld\n", frames, lateMagenta, lastMagenta,
              prompt);
  XCloseDisplay(dpy);
  return 0;
}
