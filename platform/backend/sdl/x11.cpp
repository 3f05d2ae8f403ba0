#include "platform/backend/sdl/x11.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace win16::backend::sdl::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct Handles {
  Display* display = nullptr;
  ::Window window = 0;
};

Handles HandlesOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

constexpr KeySym kEuroSign = 0x20AC;

}  // namespace

int ConnectionFd(SDL_Window* window) {
  const Handles h = HandlesOf(window);
  return h.display ? ConnectionNumber(h.display) : -1;
}

void StartBlack(SDL_Window* window) {
  const Handles h = HandlesOf(window);
  if (!h.display) return;
  // SDL leaves the background unset, and then the server keeps whatever
  // was there until the first frame is put.
  XSetWindowBackground(h.display, h.window, BlackPixel(h.display, DefaultScreen(h.display)));
  XFlush(h.display);
}

std::optional<POINT> QueryPointer(SDL_Window* anyWindow) {
  const Handles h = HandlesOf(anyWindow);
  if (!h.display) return std::nullopt;
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(h.display, DefaultRootWindow(h.display), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return std::nullopt;  // the pointer is on another screen of the display
  return POINT{static_cast<INT>(rootX), static_cast<INT>(rootY)};
}

std::optional<char> TypedChar(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != KeyPress) return std::nullopt;
  XKeyEvent key = msg.msg.x11.event.xkey;
  char text[8] = {};
  KeySym sym = 0;
  // Latin-1 is Windows-1252 above 0x9F; of the rest, only the euro sign sits
  // on common layouts.
  if (XLookupString(&key, text, sizeof text, &sym, nullptr) == 1) return text[0];
  if (sym == kEuroSign) return static_cast<char>(0x80);
  return char{0};
}

namespace {

// What SDL answers by letting go of every grab of the connection.
constexpr long kUngrabbing = FocusChangeMask | EnterWindowMask | LeaveWindowMask;

long EventMask(Display* display, ::Window window) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display, window, &a) ? a.your_event_mask : NoEventMask;
}

}  // namespace

bool WatchOver(SDL_Window* saver) {
  const Handles h = HandlesOf(saver);
  if (!h.display) return false;
  XSelectInput(h.display, h.window, (EventMask(h.display, h.window) & ~kUngrabbing) | VisibilityChangeMask);
  // The root's mask is SDL's too: add to it, never replace it.
  const ::Window root = DefaultRootWindow(h.display);
  const long rootMask = EventMask(h.display, root);
  const bool added = (rootMask & SubstructureNotifyMask) == 0;
  if (added) XSelectInput(h.display, root, rootMask | SubstructureNotifyMask);
  XFlush(h.display);
  return added;
}

void Unwatch(SDL_Window* saver, bool rootAdded) {
  const Handles h = HandlesOf(saver);
  if (!h.display) return;
  XSelectInput(h.display, h.window, (EventMask(h.display, h.window) & ~VisibilityChangeMask) | kUngrabbing);
  const ::Window root = DefaultRootWindow(h.display);
  if (rootAdded) XSelectInput(h.display, root, EventMask(h.display, root) & ~SubstructureNotifyMask);
  XFlush(h.display);
}

bool GrabKeyboard(SDL_Window* saver) {
  const Handles h = HandlesOf(saver);
  // Not owner_events: every key is reported to the saver window, whichever
  // window has the focus.
  return h.display && XGrabKeyboard(h.display, h.window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

bool GrabPointer(SDL_Window* saver) {
  const Handles h = HandlesOf(saver);
  // No crossing events in the mask: SDL lets go of the keyboard when the
  // pointer leaves one of its windows.
  constexpr unsigned int kMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  return h.display && XGrabPointer(h.display, h.window, False, kMask, GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime) == GrabSuccess;
}

void Ungrab(SDL_Window* saver) {
  const Handles h = HandlesOf(saver);
  if (!h.display) return;
  XUngrabKeyboard(h.display, CurrentTime);
  XUngrabPointer(h.display, CurrentTime);
  XFlush(h.display);
}

void Raise(SDL_Window* saver) {
  const Handles h = HandlesOf(saver);
  if (!h.display) return;
  XMapRaised(h.display, h.window);
  XFlush(h.display);
}

LockEvent ForLock(const SDL_SysWMmsg& msg, SDL_Window* saver) {
  if (msg.subsystem != SDL_SYSWM_X11) return LockEvent::Nothing;
  const XEvent& e = msg.msg.x11.event;
  switch (e.type) {
    case VisibilityNotify:
    case MapNotify:
    case ConfigureNotify:
    case CirculateNotify:
    case UnmapNotify:
      break;
    default:
      return LockEvent::Nothing;  // the common case, without asking SDL for the window
  }
  const Handles h = HandlesOf(saver);
  if (!h.display) return LockEvent::Nothing;
  const ::Window root = DefaultRootWindow(h.display);
  switch (e.type) {
    case VisibilityNotify:
      return e.xvisibility.window == h.window && e.xvisibility.state != VisibilityUnobscured ? LockEvent::Covered
                                                                                             : LockEvent::Nothing;
    case MapNotify:
      // A window that appears goes on top of where it was made: perhaps over us.
      return e.xmap.event == root && e.xmap.window != h.window ? LockEvent::Covered : LockEvent::Nothing;
    case ConfigureNotify:
      // Restacked directly above the saver.
      return e.xconfigure.event == root && e.xconfigure.window != h.window && e.xconfigure.above == h.window
                 ? LockEvent::Covered
                 : LockEvent::Nothing;
    case CirculateNotify:
      return e.xcirculate.event == root && e.xcirculate.window != h.window && e.xcirculate.place == PlaceOnTop
                 ? LockEvent::Covered
                 : LockEvent::Nothing;
    case UnmapNotify:
      return e.xunmap.window == h.window ? LockEvent::Unmapped : LockEvent::Nothing;
    default:
      return LockEvent::Nothing;
  }
}

#else

int ConnectionFd(SDL_Window*) { return -1; }
void StartBlack(SDL_Window*) {}
std::optional<POINT> QueryPointer(SDL_Window*) { return std::nullopt; }
std::optional<char> TypedChar(const SDL_SysWMmsg&) { return std::nullopt; }
bool WatchOver(SDL_Window*) { return false; }
void Unwatch(SDL_Window*, bool) {}
bool GrabKeyboard(SDL_Window*) { return false; }
bool GrabPointer(SDL_Window*) { return false; }
void Ungrab(SDL_Window*) {}
void Raise(SDL_Window*) {}
LockEvent ForLock(const SDL_SysWMmsg&, SDL_Window*) { return LockEvent::Nothing; }

#endif

}  // namespace win16::backend::sdl::x11
