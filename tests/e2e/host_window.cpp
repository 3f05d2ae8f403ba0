// A window of another program's for window-mode runs, as a screen-saver
// framework's preview would be: a mapped green window of the given size
// that selects key and button presses (as such a host does), its id printed
// in hex on stdout. Commands come one a line on stdin:
//   destroy   destroy the window (answers "destroyed")
//   quit      (or the end of stdin)
//   host_window <width> <height>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: host_window WIDTH HEIGHT\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "host_window: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  XSetWindowAttributes a{};
  a.background_pixel = 0x00FF00;
  a.event_mask = KeyPressMask | ButtonPressMask;
  const Window w = XCreateWindow(d, RootWindow(d, screen), 10, 10, static_cast<unsigned>(std::atoi(argv[1])),
                                 static_cast<unsigned>(std::atoi(argv[2])), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(d, w, "host");
  XMapWindow(d, w);
  XSync(d, False);
  std::printf("0x%lx\n", w);
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "destroy", 7) == 0) {
      XDestroyWindow(d, w);
      XSync(d, False);
      std::printf("destroyed\n");
      std::fflush(stdout);
    } else if (std::strncmp(line, "quit", 4) == 0) {
      break;
    }
  }
  XCloseDisplay(d);
  return 0;
}
