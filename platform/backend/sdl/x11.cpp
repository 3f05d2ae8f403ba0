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

#else

int ConnectionFd(SDL_Window*) { return -1; }
void StartBlack(SDL_Window*) {}
std::optional<POINT> QueryPointer(SDL_Window*) { return std::nullopt; }
std::optional<char> TypedChar(const SDL_SysWMmsg&) { return std::nullopt; }

#endif

}  // namespace win16::backend::sdl::x11
