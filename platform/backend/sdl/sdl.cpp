// The SDL backend's life, input, pointer and waking; Present() and the
// native windows are in sdl_present.cpp.
#include "platform/backend/sdl/sdl.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/backend/sdl/sdl_keys.h"
#include "platform/backend/sdl/sdl_state.h"
#include "platform/backend/sdl/x11.h"

namespace win16::backend::sdl {
namespace {

// SDL's video is one per process.
bool& Running() {
  static bool running = false;
  return running;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

INT Clip(INT v, LONG low, LONG high) {
  if (v < low) return static_cast<INT>(low);
  if (v >= high) return static_cast<INT>(high - 1);
  return v;
}

// The smallest rectangle over every monitor.
RECT Desktop() {
  const int n = SDL_GetNumVideoDisplays();
  if (n < 1) Fail(std::string("SDL finds no display: ") + SDL_GetError());
  SDL_Rect all{};
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    if (all.w == 0) all = r;
    else SDL_UnionRect(&all, &r, &all);
  }
  if (all.w <= 0 || all.h <= 0) Fail(std::string("SDL finds no display size: ") + SDL_GetError());
  return RECT{static_cast<INT>(all.x), static_cast<INT>(all.y), static_cast<INT>(all.x + all.w),
              static_cast<INT>(all.y + all.h)};
}

}  // namespace

Wake::Wake() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  event_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = event_;
  if (epoll_ < 0 || event_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, event_, &ev) != 0) {
    const std::string why = std::strerror(errno);
    if (epoll_ >= 0) close(epoll_);
    if (event_ >= 0) close(event_);
    Fail("cannot make the input wake-up: " + why);
  }
}

Wake::~Wake() {
  close(event_);
  close(epoll_);
}

void Wake::Watch(int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) Fail(std::string("cannot watch the display: ") + std::strerror(errno));
}

void Wake::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(event_, &one, sizeof one);
}

void Wake::Lower() {
  uint64_t count = 0;
  while (read(event_, &count, sizeof count) > 0) {
  }
}

Video::Video() {
  if (Running()) Fail("SDL's video is already in use by another backend");
  // The pointer and key handling here speaks X; SDL_VIDEODRIVER still
  // overrides this, and is then refused below.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // A kill must still end the program at once.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The plain X framebuffer: no GL context (and its threads) for 2D frames.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // We are the screen saver; the desktop's own blanking is none of SDL's business.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The layer has its own capture; SDL's would re-grab the pointer on clicks.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail(std::string("cannot start SDL video: ") + SDL_GetError());
  Running() = true;
}

Video::~Video() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  Running() = false;
}

Sdl::Sdl() : s_(std::make_unique<State>()) {
  State& s = *s_;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0)
    Fail(std::string("the SDL backend needs the x11 video driver, not ") + (driver ? driver : "none"));
  s.screen = Desktop();
  s.anchor.reset(SDL_CreateWindow("marvisto", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS));
  if (!s.anchor) Fail(std::string("cannot make an SDL window: ") + SDL_GetError());
  const int fd = x11::ConnectionFd(s.anchor.get());
  if (fd < 0) Fail("no X connection behind SDL's window");
  s.wake.Watch(fd);
  s.wake.Watch(s.lock.Fd());
  // Key presses come with the X event that says what they type; SDL's text
  // input (and an input method behind it) stays off.
  SDL_StopTextInput();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  s.pointer = CursorPos();
}

Sdl::~Sdl() = default;

INT Sdl::ScreenWidth() const { return static_cast<INT>(s_->screen.right - s_->screen.left); }
INT Sdl::ScreenHeight() const { return static_cast<INT>(s_->screen.bottom - s_->screen.top); }
int Sdl::InputFd() const { return s_->wake.Fd(); }

bool Sdl::NextInput(InputEvent* event) {
  State& s = *s_;
  if (s.input.empty()) s.Drain();
  if (s.input.empty()) return false;
  *event = s.input.front();
  s.input.pop_front();
  if (event->kind == InputEvent::Kind::MouseMove) s.pointer = {event->x, event->y};
  return true;
}

POINT Sdl::CursorPos() const {
  if (const auto p = x11::QueryPointer(s_->anchor.get())) return *p;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return POINT{static_cast<INT>(x), static_cast<INT>(y)};
}

void Sdl::SetCursorPos(INT x, INT y) {
  State& s = *s_;
  const POINT to{Clip(x, s.screen.left, s.screen.right), Clip(y, s.screen.top, s.screen.bottom)};
  // The layer follows every reported move with this call; warping to where
  // the pointer was reported would drag it back from where it went since.
  if (to.x == s.pointer.x && to.y == s.pointer.y) return;
  SDL_WarpMouseGlobal(to.x, to.y);
  s.pointer = to;
}

void Sdl::ShowCursor(bool show) {
  if (show == s_->cursorShown) return;  // the layer asks on every move
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  s_->cursorShown = show;
}

bool Sdl::NextWindowRequest(WindowRequest* request) {
  State& s = *s_;
  if (s.requests.empty()) s.Drain();
  if (s.requests.empty()) return false;
  *request = s.requests.front();
  s.requests.pop_front();
  return true;
}

std::optional<Sdl::NativeView> Sdl::NativeOf(HWND hwnd) const {
  for (const auto& n : s_->natives) {
    if (n->hwnd != hwnd) continue;
    return NativeView{n->saver, n->placed, n->shown, SDL_GetWindowID(n->window.get())};
  }
  return std::nullopt;
}

Native* Sdl::State::ById(Uint32 id) {
  for (const auto& n : natives) {
    if (SDL_GetWindowID(n->window.get()) == id) return n.get();
  }
  return nullptr;
}

size_t Sdl::State::Drain() {
  SDL_PumpEvents();
  size_t added = 0;
  focusLostBy = 0;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Take(e, &added);
  // Focus moving between our own windows is no deactivation; it is one
  // when none of them is left with the keyboard.
  if (focusLostBy && !SDL_GetKeyboardFocus()) {
    if (requests.size() >= kMaxRequests) requests.pop_front();
    requests.push_back({WindowRequest::Kind::Deactivate, focusLostBy});
    ++added;
  }
  return added;
}

void Sdl::State::Take(const SDL_Event& e, size_t* added) {
  // The key press's character belongs to the key-down right after it.
  const std::optional<char> typedNow = std::exchange(typed, std::nullopt);
  InputEvent in;
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (!e.syswm.msg) return;
      typed = x11::TypedChar(*e.syswm.msg);
      if (lock.Seen(*e.syswm.msg)) ++*added;  // so the loop comes back to Present() before it sleeps
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      in.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      in.vk = VirtualKey(e.key.keysym);
      if (in.vk == 0) return;
      if (e.type == SDL_KEYDOWN && typedNow) in.ch = *typedNow;
      input.push_back(in);
      ++*added;
      return;
    case SDL_MOUSEMOTION: {
      in.kind = InputEvent::Kind::MouseMove;
      int wx = 0, wy = 0;
      if (SDL_Window* w = SDL_GetWindowFromID(e.motion.windowID)) SDL_GetWindowPosition(w, &wx, &wy);
      in.x = static_cast<INT>(wx + e.motion.x);
      in.y = static_cast<INT>(wy + e.motion.y);
      // Moves not yet taken are worth only their last position.
      if (!input.empty() && input.back().kind == InputEvent::Kind::MouseMove) input.back() = in;
      else input.push_back(in);
      ++*added;
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: in.button = 0; break;
        case SDL_BUTTON_RIGHT: in.button = 1; break;
        case SDL_BUTTON_MIDDLE: in.button = 2; break;
        default: return;
      }
      in.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
      input.push_back(in);
      ++*added;
      return;
    case SDL_WINDOWEVENT: {
      Native* n = ById(e.window.windowID);
      if (!n) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          n->lost = true;
          ++*added;
          return;
        case SDL_WINDOWEVENT_CLOSE:
          if (requests.size() >= kMaxRequests) requests.pop_front();
          requests.push_back({WindowRequest::Kind::Close, n->hwnd});
          ++*added;
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (n->shown) focusLostBy = n->hwnd;
          lock.Recheck(n->window.get());
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_LEAVE:
          // SDL lets go of every grab on these. The saver window selects
          // none of them (x11::WatchOver), but another client can send them
          // made up, and they must not cost the lock.
          lock.Recheck(n->window.get());
          return;
        default:
          return;
      }
    }
    default:
      return;
  }
}

}  // namespace win16::backend::sdl
