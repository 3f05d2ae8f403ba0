// The backend that puts the layer on a real display, through SDL2 on X11
// (Wayland desktops run it through XWayland).
//
// Implements:
// - screen size: the whole desktop, every monitor together;
// - the saver window (a WS_EX_TOPMOST top-level window that covers the
//   screen) as one borderless, always-on-top native window over every
//   monitor, with the windows it owns drawn into it above it;
// - the saver window as a screen lock while it is shown (sdl_lock.cpp): the
//   keyboard and the pointer grabbed to it through the X connection and the
//   grabs checked, a grab that another client holds asked for again (every
//   100 ms for two seconds, then every second), the window raised again
//   when anything comes over it and mapped again when another client
//   unmaps it; the grabs let go when it is hidden or destroyed;
// - every other shown top-level window as its own borderless native window
//   at its rect (the layer draws caption and frame), owned windows raised
//   above their owners, keyboard focus on the layer's active window;
// - frames uploaded only when a surface changed (gdi::Surface::Generation)
//   or the server lost a window's pixels; a new native window starts black;
// - input: keys (virtual key and the character the layout types), pointer
//   moves in screen coordinates, the three buttons;
// - the real pointer: read from the server, warped (clipped to the screen),
//   hidden over our windows;
// - waiting: InputFd() wakes poll(2) for X traffic and for events that SDL
//   already read off the connection (see InputFd).
//
// Not implemented:
// - window icons; dead keys and input methods (composed characters are not
//   typed; the key-downs still arrive);
// - the layer is not yet told of a deactivation or a close request: both
//   are queued here (NextWindowRequest) until the layer asks for them;
// - a WM that moves our windows away from where the layer put them: input
//   stays in real screen coordinates, the layer's rects are not corrected;
// - monitors added or removed while running;
// - keeping the lock against what X clients cannot stop: another virtual
//   console, the window manager's or compositor's own keys, the server's
//   own keys, a compositor that gives X clients no grabs (XWayland), a
//   client that never lets its grab go, a kill.
#pragma once

#include <memory>
#include <optional>

#include "platform/backend/backend.h"

namespace win16::backend::sdl {

class Sdl final : public Backend {
 public:
  using WindowRequest = backend::WindowRequest;
  // How a layer window is shown, for tests.
  struct NativeView {
    bool saver = false;  // the full-screen window
    RECT rect{};         // where its native window is on the screen
    bool shown = false;
    uint32_t id = 0;     // SDL's window id
  };

  // Starts SDL's video. Throws std::runtime_error with SDL's reason when
  // there is no display to start on.
  Sdl();
  ~Sdl() override;
  Sdl(const Sdl&) = delete;
  Sdl& operator=(const Sdl&) = delete;

  const char* Name() const override { return "sdl"; }
  INT ScreenWidth() const override;
  INT ScreenHeight() const override;
  // An epoll descriptor over the X connection and an eventfd. The X side
  // wakes the loop for bytes not yet read; the eventfd is raised by
  // Present() when its last pump moved events into SDL's queue (or ours),
  // where the connection no longer shows them. So no event sits unseen
  // while the loop sleeps, and nothing stays readable once it was seen.
  int InputFd() const override;
  bool NextInput(InputEvent* event) override;
  POINT CursorPos() const override;
  void SetCursorPos(INT x, INT y) override;
  void ShowCursor(bool show) override;
  void Present(const Scene& scene) override;
  void RetakeGrabs() override;

  // The oldest close request or deactivation not yet taken.
  bool NextWindowRequest(WindowRequest* request) override;
  // The native window that shows `hwnd` as a window of its own; nothing for
  // a window drawn into the saver window or never presented.
  std::optional<NativeView> NativeOf(HWND hwnd) const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace win16::backend::sdl
