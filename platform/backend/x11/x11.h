// The backend that puts the layer on an X display, speaking X itself
// through xcb (with RandR, MIT-SHM and xkbcommon-x11).
//
// Implements:
// - the screen: the primary monitor (RandR's primary, else the monitor at
//   the origin, else the whole root window). ScreenWidth/Height are its
//   size and the layer's (0,0) is its top-left corner: every rect, pointer
//   position and warp is moved by its origin;
// - run mode (a saver view): one black override-redirect window over the
//   whole root (the cover), out of any window manager's reach, with the
//   saver window inside it over the primary monitor, so every other monitor
//   and every gap between them is black; the windows the saver owns are
//   drawn inside it, above it. A run without a guardian maps the cover and
//   takes the input before the saver window is made (CoverScreen). The lock
//   (x11_lock.cpp): in a protected run the guardian's (TakeInputFrom: its
//   grabs on the root window, input read from its link, the pointer's image
//   asked of it, its pings answered, its end the run's end); otherwise the
//   keyboard and pointer grabbed to the saver window and the replies
//   checked, asked for again on LockSchedule while another client holds
//   them and when they are lost. Either way the cover raised, mapped, put
//   back in place and under the root again whenever a window is mapped,
//   raised or moved above it, it is obscured, unmapped, moved or reparented,
//   made whole again when another client shapes it or the saver window, and
//   both made anew when another client destroys them. Monitors that appear
//   or change (RandR) are covered at once: the cover follows the root's size;
// - configuration mode (window views): each view an ordinary window of the
//   window manager's, borderless (the layer draws caption and frame), at
//   its rect, transient for its owner and stacked above it, WM_CLASS
//   "marvisto", its title as _NET_WM_NAME in UTF-8; the keyboard given to
//   the scene's active view;
// - frames: only what changed (the surfaces' tiles drawn since the last
//   upload, where a layer came, went or moved, an exposure), merged into
//   rectangles; those black in every layer are filled by the server, the
//   others composed back to front and uploaded with MIT-SHM through one
//   small segment when the server has it over a local socket, else with
//   PutImage in pieces below the maximum request length, all through one
//   function that takes a view and its damage (x11_upload.cpp); a new
//   window starts black;
// - input: keys (virtual key by letter or place and the character typed,
//   in Windows-1252, from the server's keymap, loaded at the first key and
//   again when it changes; autorepeat as repeated key-downs), pointer moves
//   (coalesced while not taken), the three buttons; events another client
//   made up (SendEvent) are not input;
// - the pointer: read from the server, warped (clipped to the screen; no
//   warp to where it already is), hidden over our windows;
// - window requests: WM_DELETE_WINDOW as Close, the keyboard leaving all
//   our windows as Deactivate (never for the saver window);
// - waiting: InputFd() wakes poll(2) for X traffic, for events already read
//   off the connection, and for the lock's timer;
// - window mode (Options::host): the saver view drawn into a window another
//   program made (or the root), which is the layer's screen. That window is
//   never mapped, raised, moved, grabbed, described or given a cursor; only
//   its exposures, size and destruction are watched. No input reaches the
//   layer (the host owns it); the host destroying the window is an End
//   request for the saver, its taking a new size a Resize request (the
//   screen takes the size as the layer takes the request).
//
// Not implemented:
// - visuals other than 24-bit TrueColor 0xRRGGBB in the server's byte order
//   (the backend refuses to start on them);
// - window icons; dead keys and input methods (composed characters are not
//   typed; the key-downs still arrive);
// - the layer's screen follows the primary monitor as it was at start:
//   monitors that change later are covered, but the saver window keeps its
//   place and size;
// - a window manager that moves our windows away from where the layer put
//   them: input stays in real screen coordinates, the layer's rects are not
//   corrected;
// - keeping the lock against what X clients cannot stop: another virtual
//   console, the server's own keys, a compositor that gives X clients no
//   grabs (XWayland), a client that never lets its grab go or that kills
//   our connection (the program then ends: the display is gone for it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/backend/backend.h"

namespace win16::backend::x11 {

class X11 final : public Backend {
 public:
  // How a view is shown (NativeOf, for tests).
  struct NativeView {
    bool saver = false;
    RECT rect{};             // layer coordinates
    bool shown = false;      // mapped
    uint32_t window = 0;     // the X window
    uint32_t cover = 0;      // run mode: the override-redirect window it lies in
  };

  // How frames go to the server; tests take the slower paths on purpose.
  struct Options {
    bool sharedMemory = true;      // MIT-SHM when the server has it
    uint32_t maxRequestBytes = 0;  // PutImage pieces at most this big; 0: the server's largest
    HostWindow host;               // window mode: the window to draw the saver in
    bool coverage = true;          // one-colour parts as coverage, mixed by RENDER, when the server can
  };

  // Connects to $DISPLAY. Throws std::runtime_error with the reason when
  // there is no display to start on.
  X11() : X11(Options{}) {}
  explicit X11(const Options& options);
  ~X11() override;
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;

  const char* Name() const override { return "x11"; }
  INT ScreenWidth() const override;
  INT ScreenHeight() const override;
  int InputFd() const override;
  void InputFdReady() override;
  bool NextInput(InputEvent* event) override;
  POINT CursorPos() const override;
  void SetCursorPos(INT x, INT y) override;
  void ShowCursor(bool show) override;
  void Present(const Scene& scene) override;
  bool NextWindowRequest(WindowRequest* request) override;
  void TakeInputFrom(int link) override;
  void CoverScreen() override;
  // Xft.dpi / 96 when the desktop sets it; the primary monitor's dots per
  // inch as the guess.
  double Scale() const override;
  double GuessedScale() const override;
  // No lock on XWayland, whose grabs do not reach the compositor's own
  // windows; elsewhere one that ends with the client, held by its guardian.
  LockAbilities Locking() const override;

  // ---- For tests: defined in the test library (x11_testing.cpp) ----
  // The X window that shows `hwnd` as a view; nothing for a window drawn
  // inside the saver window or not presented.
  std::optional<NativeView> NativeOf(HWND hwnd) const;
  // The primary monitor in root coordinates, whether frames go through
  // MIT-SHM, and whether one-colour parts of them go as coverage (known
  // from the first frame on).
  struct Area {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Area Monitor() const;
  bool SharedMemory() const;
  bool Coverage() const;
  // Text masks sent to be kept on the server.
  uint64_t MaskUploads() const;
  // Window mode: the host window, and its size as last heard; 0 otherwise.
  uint32_t Host() const;
  Area HostSize() const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace win16::backend::x11
