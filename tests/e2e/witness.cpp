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
//   probe [root]   try both grabs and let them go at once ("probe <keyboard>
//                  <pointer>"; 0 is GrabSuccess, 1 AlreadyGrabbed), on our
//                  window or on the root window, which is always viewable
//                  (a window of ours on another desktop is not: 3)
//   top <x> <y>    the window drawn topmost at a point of the screen, the
//                  deepest one ("top <xid>", 0 where only the root shows)
//   cover <x> <y> <w> <h> <n> <xid>...
//                  of an n x n grid over that rectangle, edges included,
//                  how many points are covered: show on top a window that
//                  is not the root and not of the client of any <xid> given
//                  (the desktop's other programs: "cover <covered> <points>"
//                  and, when some are not, the first of them: "<x>,<y> <xid
//                  on top there>")
//   close <xid>    ask window <xid> to close as a window manager does
//   client <xid>...  the client part of each id ("client <base>..."): two
//                  windows with one base belong to one client
//   look <x> <y> <w> <h> <rrggbb>...
//                  read that rectangle of the screen as it shows: how many
//                  pixels have each colour given, how many are not black,
//                  and the box around those ("look <count>... <lit> <x0>
//                  <y0> <x1> <y1>", x1 and y1 past the last; "none" when
//                  all are black)
//   lower <xid>    put window <xid> under its siblings, as any client may
//   destroy <xid>  destroy window <xid>, as any client may
//   spoof <xid>    send window <xid> made-up focus and crossing events (the
//                  ones a toolkit may answer by letting its grabs go)
//   quit
// X errors (a focus request on a window the window manager has hidden, a
// window gone) are written to stderr and do not end the witness.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* dpy = nullptr;
::Window self = 0;
std::FILE* eventLog = nullptr;
long long releaseAtMs = -1;  // while our grab is held
// The bits of a resource id that a client chooses; the rest name the client.
unsigned long resourceMask = 0;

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
  // Mapped before anyone is told it is there. A window manager that is
  // still starting may drop the map request (openbox was seen to, though it
  // already answered as running): it is asked again every second.
  XMapRaised(dpy, win);
  for (long long asked = NowMs();;) {
    XEvent e;
    if (XCheckWindowEvent(dpy, win, StructureNotifyMask, &e)) {
      if (e.type == MapNotify) break;
      continue;
    }
    if (NowMs() - asked >= 1000) {
      XMapRaised(dpy, win);
      XFlush(dpy);
      asked = NowMs();
    }
    pollfd wait{ConnectionNumber(dpy), POLLIN, 0};
    poll(&wait, 1, 100);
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

// The window tree as it stands, with what decides who is drawn where: the
// children of each window top first, and each window's place and state.
struct Node {
  ::Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;  // outer rectangle, in the parent's coordinates
  bool drawn = false;              // viewable and InputOutput
  std::vector<Node> children;      // topmost first
};
using Tree = Node;

void ReadChildren(Node& node) {
  ::Window root = 0, parent = 0, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, node.id, &root, &parent, &kids, &count)) return;
  for (unsigned i = count; i-- > 0;) {  // XQueryTree lists them bottom first
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, kids[i], &a)) continue;
    Node child;
    child.id = kids[i];
    child.x = a.x;
    child.y = a.y;
    child.w = a.width + 2 * a.border_width;
    child.h = a.height + 2 * a.border_width;
    child.drawn = a.map_state == IsViewable && a.c_class == InputOutput;
    if (child.drawn) ReadChildren(child);
    node.children.push_back(std::move(child));
  }
  if (kids) XFree(kids);
}

Tree ReadTree() {
  XGrabServer(dpy);  // one picture of the tree, not one taken while it changes
  Tree t;
  t.id = DefaultRootWindow(dpy);
  t.drawn = true;
  ReadChildren(t);
  XUngrabServer(dpy);
  XSync(dpy, False);
  return t;
}

// The deepest window drawn at (x, y) of `node` (shapes are not looked at);
// 0 when none of its descendants is there.
::Window TopAt(const Node& node, int x, int y) {
  for (const Node& c : node.children) {
    if (!c.drawn || x < c.x || y < c.y || x >= c.x + c.w || y >= c.y + c.h) continue;
    const ::Window deeper = TopAt(c, x - c.x, y - c.y);
    return deeper ? deeper : c.id;
  }
  return 0;
}

std::string Look(const std::string& args) {
  int x = 0, y = 0, w = 0, h = 0, used = 0;
  if (std::sscanf(args.c_str(), "%d %d %d %d%n", &x, &y, &w, &h, &used) != 4 || w <= 0 || h <= 0) return "bad";
  std::vector<unsigned long> colours;
  for (const char* p = args.c_str() + used; *p;) {
    char* end = nullptr;
    const unsigned long c = std::strtoul(p, &end, 16);
    if (end == p) break;
    colours.push_back(c);
    p = end;
  }
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) return "bad";
  std::vector<long> counts(colours.size(), 0);
  long lit = 0;
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      // As 0xRRGGBB, whatever the visual's masks.
      const unsigned long rgb = (((p & img->red_mask) * 255 / img->red_mask) << 16) |
                                (((p & img->green_mask) * 255 / img->green_mask) << 8) |
                                ((p & img->blue_mask) * 255 / img->blue_mask);
      for (size_t k = 0; k < colours.size(); ++k) counts[k] += rgb == colours[k];
      if (rgb != 0) {
        ++lit;
        x0 = std::min(x0, i);
        y0 = std::min(y0, j);
        x1 = std::max(x1, i);
        y1 = std::max(y1, j);
      }
    }
  }
  XDestroyImage(img);
  std::string out;
  for (const long c : counts) out += std::to_string(c) + " ";
  out += std::to_string(lit);
  if (lit == 0) return out + " none";
  return out + " " + std::to_string(x + x0) + " " + std::to_string(y + y0) + " " + std::to_string(x + x1 + 1) + " " +
         std::to_string(y + y1 + 1);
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
  } else if (line == "probe" || line == "probe root") {
    const ::Window on = line == "probe" ? self : DefaultRootWindow(dpy);
    const int k = XGrabKeyboard(dpy, on, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int p = XGrabPointer(dpy, on, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (k == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
    if (p == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
    XSync(dpy, False);
    Answer("probe " + std::to_string(k) + " " + std::to_string(p));
  } else if (line.rfind("top ", 0) == 0) {
    int x = 0, y = 0;
    std::sscanf(line.c_str() + 4, "%d %d", &x, &y);
    const Tree tree = ReadTree();
    Answer("top " + std::to_string(TopAt(tree, x, y)));
  } else if (line.rfind("cover ", 0) == 0) {
    int x = 0, y = 0, w = 0, h = 0, n = 0, used = 0;
    std::sscanf(line.c_str() + 6, "%d %d %d %d %d%n", &x, &y, &w, &h, &n, &used);
    std::vector<unsigned long> others;  // clients whose windows cover nothing
    for (const char* p = line.c_str() + 6 + used;;) {
      char* end = nullptr;
      const unsigned long id = std::strtoul(p, &end, 0);
      if (end == p) break;
      others.push_back(id & ~resourceMask);
      p = end;
    }
    n = n < 2 ? 2 : n;
    const Tree tree = ReadTree();
    int covered = 0;
    std::string first;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int px = x + (w - 1) * i / (n - 1), py = y + (h - 1) * j / (n - 1);
        const ::Window top = TopAt(tree, px, py);
        if (top != 0 && std::find(others.begin(), others.end(), top & ~resourceMask) == others.end()) {
          ++covered;
        } else if (first.empty()) {
          first = " " + std::to_string(px) + "," + std::to_string(py) + " " + std::to_string(top);
        }
      }
    }
    Answer("cover " + std::to_string(covered) + " " + std::to_string(n * n) + first);
  } else if (line.rfind("client ", 0) == 0) {
    std::string out = "client";
    const char* p = line.c_str() + 7;
    for (char* end = nullptr;; p = end) {
      const unsigned long id = std::strtoul(p, &end, 0);
      if (end == p) break;
      out += " " + std::to_string(id & ~resourceMask);
    }
    Answer(out);
  } else if (line.rfind("look ", 0) == 0) {
    Answer("look " + Look(line.substr(5)));
  } else if (line.rfind("spoof ", 0) == 0) {
    const ::Window target = std::strtoul(line.c_str() + 6, nullptr, 0);
    SendFocusAndCrossing(target);
    Answer("spoofed " + std::to_string(target));
  } else if (line.rfind("lower ", 0) == 0) {
    const ::Window target = std::strtoul(line.c_str() + 6, nullptr, 0);
    XLowerWindow(dpy, target);
    XSync(dpy, False);
    Answer("lowered " + std::to_string(target));
  } else if (line.rfind("destroy ", 0) == 0) {
    const ::Window target = std::strtoul(line.c_str() + 8, nullptr, 0);
    XDestroyWindow(dpy, target);
    XSync(dpy, False);
    Answer("destroyed " + std::to_string(target));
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
  XSetErrorHandler(+[](Display*, XErrorEvent* e) {
    std::fprintf(stderr, "witness: X error %d on request %d\n", e->error_code, e->request_code);
    return 0;
  });
  // Every client's ids share the one mask the server gives at connection.
  if (xcb_connection_t* c = xcb_connect(nullptr, nullptr); c && !xcb_connection_has_error(c)) {
    resourceMask = xcb_get_setup(c)->resource_id_mask;
    xcb_disconnect(c);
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
