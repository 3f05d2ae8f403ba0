// Internal: the SDL backend's state, in one struct, shared by its files.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/sdl/lock_schedule.h"
#include "platform/backend/sdl/sdl.h"
#include "platform/gdi/surface.h"

namespace win16::backend::sdl {

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

// SDL's video subsystem, started for the backend's life.
class Video {
 public:
  Video();  // throws std::runtime_error with SDL's reason
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;
};

// The poll(2) side of the backend: an epoll set over the X connection and
// an eventfd that Present() raises for events already read off it.
class Wake {
 public:
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  int Fd() const { return epoll_; }
  void Watch(int fd);
  void Raise();
  void Lower();

 private:
  int epoll_ = -1;
  int event_ = -1;
};

// The saver window as a screen lock: the keyboard and pointer grabs it
// holds, asked for again while another client holds one, and the window put
// back on top when something comes over it. Its timer wakes the loop only
// while something is missing, never while the lock is whole.
class Lock {
 public:
  Lock();  // throws std::runtime_error when there is no timer
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  // Readable when an attempt or a raise falls due.
  int Fd() const { return timer_; }
  // `saver` is to be the saver window: watched from now on, before it is
  // shown and focused, so that SDL never hears of the focus it gets.
  void Take(SDL_Window* saver);
  // The window taken is shown: grabs and raises what is due. Present()
  // calls it every time.
  void Hold();
  // SDL may have let the grabs go (it saw the focus or the pointer move, as
  // made-up events from another client can make it): asks for them again.
  void Recheck(SDL_Window* window);
  // Lets `window` go (grabs and watches), if it is the one held.
  void Release(SDL_Window* window);
  // An event from the server; true when it left something for Hold to do.
  bool Seen(const SDL_SysWMmsg& msg);

 private:
  void Arm();

  SDL_Window* window_ = nullptr;
  bool keyboard_ = false;
  bool pointer_ = false;
  bool rootWatched_ = false;  // the lock added the desktop's events to the root
  LockSchedule schedule_;
  int timer_ = -1;
  std::optional<uint64_t> armedAt_;
};

// One surface of the layer as a native window showed it last.
struct Piece {
  std::shared_ptr<gdi::Surface> surface;
  uint64_t generation = 0;
  RECT rect{};  // screen coordinates
  bool operator==(const Piece& o) const {
    return surface == o.surface && generation == o.generation && rect.left == o.rect.left &&
           rect.top == o.rect.top && rect.right == o.rect.right && rect.bottom == o.rect.bottom;
  }
};

// A native window showing one top-level window of the layer; the saver's
// also shows the windows it owns.
struct Native {
  HWND hwnd = 0;
  uint32_t serial = 0;  // the layer window's, so a reused handle is a new window
  bool saver = false;
  WindowPtr window;
  RECT placed{};        // where the native window is
  bool shown = false;
  bool lost = true;     // the server holds no pixels of ours: draw again
  std::string title;
  std::vector<Piece> drawn;
};

struct Sdl::State {
  static constexpr size_t kMaxRequests = 16;  // kept until the layer takes them

  Video video;  // first, so that it stops after every window is gone
  Wake wake;
  Lock lock;
  WindowPtr anchor;  // hidden; holds the display connection from the start
  RECT screen{};
  std::vector<std::unique_ptr<Native>> natives;
  std::deque<InputEvent> input;
  std::deque<WindowRequest> requests;
  std::optional<char> typed;  // what the key press just reported types, for its key-down
  POINT pointer{};            // where the layer last heard the pointer was
  bool focused = false;       // one of our windows has the keyboard
  bool cursorShown = true;
  std::vector<SDL_Window*> stacking;  // shown natives, back to front, as last raised
  SDL_Window* inputFocus = nullptr;   // the native we last gave the keyboard
  HWND focusLostBy = 0;               // during a drain: the window that lost the keyboard

  Native* ById(Uint32 id);
  // Moves everything SDL has read into our own queues. The count of inputs,
  // requests and lost frames it added.
  size_t Drain();
  void Take(const SDL_Event& event, size_t* added);
};

}  // namespace win16::backend::sdl
