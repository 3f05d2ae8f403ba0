// Another program on the same display, for the lock runs: a magenta window
// that takes the focus and writes every key and button event it receives to
// a log, so a run can tell whether input got past the saver. Commands come
// one a line on a named pipe; each is answered with one line on stdout.
//   witness <log> <command pipe>
// Commands:
//   focus          raise the window and take the keyboard focus
//   map            map a second magenta window, over everything
//   grab <ms>      hold an active keyboard grab for <ms>, then let it go and
//                  take the focus back (answers "grab <status>", later
//                  "released")
//   probe          try both grabs and let them go at once ("probe <keyboard>
//                  <pointer>"; 0 is GrabSuccess, 1 AlreadyGrabbed)
//   close <xid>    ask window <xid> to close as a window manager does
//   spoof <xid>    send window <xid> made-up focus and crossing events (the
//                  ones a toolkit may answer by letting its grabs go)
//   quit
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* dpy = nullptr;
::Window self = 0;
std::FILE* eventLog = nullptr;
long long releaseAtMs = -1;  // while our grab is held

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Answer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

unsigned long Magenta() {
  XColor c{};
  c.red = 0xFFFF;
  c.green = 0;
  c.blue = 0xFFFF;
  c.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
  return c.pixel;
}

::Window MakeWindow(int x, int y, unsigned w, unsigned h, const char* name) {
  XSetWindowAttributes a{};
  a.background_pixel = Magenta();
  a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
  const ::Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, w, h, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel | CWEventMask, &a);
  XStoreName(dpy, win, name);
  XMapRaised(dpy, win);
  // Mapped before anyone is told it is there.
  for (XEvent e;;) {
    XWindowEvent(dpy, win, StructureNotifyMask, &e);
    if (e.type == MapNotify) break;
  }
  return win;
}

void Log(const XEvent& e) {
  const char* kind = e.type == KeyPress ? "KeyPress" : e.type == KeyRelease ? "KeyRelease"
                     : e.type == ButtonPress ? "ButtonPress" : "ButtonRelease";
  if (e.type == KeyPress || e.type == KeyRelease) {
    XKeyEvent key = e.xkey;
    KeySym sym = 0;
    char text[8];
    XLookupString(&key, text, sizeof text, &sym, nullptr);
    const char* name = XKeysymToString(sym);
    std::fprintf(eventLog, "%s keycode=%u keysym=%s\n", kind, e.xkey.keycode, name ? name : "?");
  } else {
    std::fprintf(eventLog, "%s button=%u at=%d,%d\n", kind, e.xbutton.button, e.xbutton.x_root, e.xbutton.y_root);
  }
  std::fflush(eventLog);
}

// Focus and crossing events as the server would send them on a focus change
// and a pointer leaving, made up and sent to `target`'s owner: what a
// program that wants the keyboard back could try.
void SendFocusAndCrossing(::Window target) {
  const int types[] = {FocusIn, FocusOut, LeaveNotify, EnterNotify};
  for (const int type : types) {
    XEvent e{};
    e.type = type;
    if (type == FocusIn || type == FocusOut) {
      e.xfocus.window = target;
      e.xfocus.mode = NotifyNormal;
      e.xfocus.detail = NotifyNonlinear;
    } else {
      e.xcrossing.window = target;
      e.xcrossing.root = DefaultRootWindow(dpy);
      e.xcrossing.mode = NotifyNormal;
      e.xcrossing.detail = NotifyNonlinear;
      e.xcrossing.same_screen = True;
      e.xcrossing.time = CurrentTime;
    }
    XSendEvent(dpy, target, False, NoEventMask, &e);
  }
  XSync(dpy, False);
}

void SendClose(::Window target) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XSync(dpy, False);
}

bool Command(const std::string& line) {
  if (line == "quit") return false;
  if (line == "focus") {
    XRaiseWindow(dpy, self);
    XSetInputFocus(dpy, self, RevertToParent, CurrentTime);
    XSync(dpy, False);
    Answer("focused");
  } else if (line == "map") {
    const ::Window w = MakeWindow(0, 0, 640, 480, "witness over");
    XSync(dpy, False);
    Answer("mapped " + std::to_string(w));
  } else if (line.rfind("grab ", 0) == 0) {
    const int status = XGrabKeyboard(dpy, self, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(dpy, False);
    if (status == GrabSuccess) releaseAtMs = NowMs() + std::atoi(line.c_str() + 5);
    Answer("grab " + std::to_string(status));
  } else if (line == "probe") {
    const int k = XGrabKeyboard(dpy, self, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int p = XGrabPointer(dpy, self, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (k == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
    if (p == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    Answer("probe " + std::to_string(k) + " " + std::to_string(p));
  } else if (line.rfind("spoof ", 0) == 0) {
    const ::Window target = std::strtoul(line.c_str() + 6, nullptr, 0);
    SendFocusAndCrossing(target);
    Answer("spoofed " + std::to_string(target));
  } else if (line.rfind("close ", 0) == 0) {
    const ::Window target = std::strtoul(line.c_str() + 6, nullptr, 0);
    SendClose(target);
    Answer("closed " + std::to_string(target));
  } else {
    Answer("unknown " + line);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: witness <log> <command pipe>\n");
    return 2;
  }
  // Appended to, so a run can empty it between cases.
  eventLog = std::fopen(argv[1], "a");
  // Read and write, so the pipe never reports an end when a writer closes.
  const int commands = open(argv[2], O_RDWR | O_NONBLOCK | O_CLOEXEC);
  dpy = XOpenDisplay(nullptr);
  if (!eventLog || commands < 0 || !dpy) {
    std::fprintf(stderr, "witness: cannot open the log, the pipe or the display\n");
    return 2;
  }
  self = MakeWindow(40, 40, 400, 300, "witness");
  XSetInputFocus(dpy, self, RevertToParent, CurrentTime);
  XSync(dpy, False);
  Answer("ready " + std::to_string(self));

  std::string pending;
  for (bool running = true; running;) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == KeyPress || e.type == KeyRelease || e.type == ButtonPress || e.type == ButtonRelease) Log(e);
    }
    int wait = -1;
    if (releaseAtMs >= 0) {
      const long long left = releaseAtMs - NowMs();
      if (left <= 0) {
        XUngrabKeyboard(dpy, CurrentTime);
        // As a program that wants the keyboard would: the focus back to us.
        XSetInputFocus(dpy, self, RevertToParent, CurrentTime);
        XSync(dpy, False);
        releaseAtMs = -1;
        Answer("released");
        continue;
      }
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {commands, POLLIN, 0}};
    if (poll(fds, 2, wait) < 0) continue;
    if (fds[1].revents & POLLIN) {
      char buf[256];
      const ssize_t n = read(commands, buf, sizeof buf);
      if (n > 0) pending.append(buf, static_cast<size_t>(n));
      for (size_t eol; running && (eol = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        running = Command(line);
      }
    }
  }
  XCloseDisplay(dpy);
  std::fclose(eventLog);
  return 0;
}
