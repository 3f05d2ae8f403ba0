// The backend that puts the layer on a Wayland compositor, through
// libwayland-client, with the protocols' code made by wayland-scanner.
//
// Implements:
// - screen size: the first output's (in the compositor's logical pixels);
// - configuration windows as xdg toplevels with their titles, owned ones
//   given their owner as parent, each its own size (min = max, so tiling
//   compositors float them); the layer draws caption and frame;
// - the saver view on every output: its surface on the first output, black
//   on the others, and outputs that appear later covered too:
//   - a protected run (ProtectRun) on a compositor with wlr-layer-shell and
//     the wlr input inhibitor: an overlay layer surface per output with the
//     keyboard exclusive, and the inhibitor held, so no other client gets a
//     key or a click while the saver shows;
//   - a protected run under its guardian (guardian/wayland, started by
//     BecomeGuardian in guardian_start.h): overlays that only show, above
//     the guardian's, with every key and pointer event taken from its link;
//     a guardian that goes leaves the run locking alone, as above;
//   - any other run: a fullscreen xdg toplevel per output;
// - frames in shared memory (memfd, wl_shm, XRGB8888), two buffers a
//   surface; only the tiles of the layers drawn since, and where layers
//   came or went, are copied and marked damaged;
// - input: keys through the compositor's xkb keymap (platform/backend/xkb:
//   the virtual key and the Windows-1252 character the layout types), with
//   the compositor's key repeat; pointer moves (surface-local plus the
//   view's origin), the three buttons; the keyboard leaving every surface
//   of ours as a deactivation; a toplevel's close as a close request;
// - the pointer hidden over our surfaces, or shown as the cursor theme's
//   arrow;
// - waiting: InputFd() is an epoll set over the display socket, the repeat
//   timer and an eventfd for what was already read (see InputFd).
//
// Not implemented:
// - ext-session-lock-v1: no compositor in Debian 12 offers it, so that path
//   could not be tried; a protected run on a compositor without the wlr
//   pair does not start (Locking().lock is false);
// - moving the pointer (Wayland has no warp): SetCursorPos only moves where
//   the layer is told the pointer is, until it moves again;
// - placing or moving windows: the compositor places toplevels, and the
//   layer's rect only sets where input is reported from; focusing or
//   raising a window of ours (the compositor decides);
// - window icons, dead keys and input methods, output scales and
//   transforms beyond the screen size, a first output that changes size;
// - the position of outputs other than the first (pointer positions over
//   their black covers are as wl_output's geometry says, which wlroots
//   leaves at 0, 0);
// - keeping the lock if the saver dies, in a run without a guardian: the
//   wlr pair ends with the client, as swaylock's does. A lost connection,
//   or one the compositor ends (it refuses a second input inhibitor), ends
//   the program (exit code 1).
#pragma once

#include <memory>

#include "platform/backend/backend.h"

namespace win16::backend::wayland {

class Wayland final : public Backend {
 public:
  // Connects to the compositor named by WAYLAND_DISPLAY. Throws
  // std::runtime_error when there is none, or it lacks what every run needs
  // (wl_compositor, wl_shm, xdg_wm_base, an output).
  Wayland();
  ~Wayland() override;
  Wayland(const Wayland&) = delete;
  Wayland& operator=(const Wayland&) = delete;

  const char* Name() const override { return "wayland"; }
  INT ScreenWidth() const override;
  INT ScreenHeight() const override;
  // An epoll descriptor over the display socket, the key-repeat timer and an
  // eventfd. Present() ends by preparing to read the socket, so the loop
  // sleeps on it with nothing left in libwayland's queue; what the last
  // dispatch put in our own queues raises the eventfd.
  int InputFd() const override;
  bool NextInput(InputEvent* event) override;
  POINT CursorPos() const override;
  void SetCursorPos(INT x, INT y) override;
  void ShowCursor(bool show) override;
  void Present(const Scene& scene) override;
  bool NextWindowRequest(WindowRequest* request) override;
  // True when the compositor offers layer-shell and the input inhibitor;
  // the saver view is then shown as a lock.
  // A lock where the compositor offers wlr-layer-shell and the input
  // inhibitor (or the guardian holds it), which ends with its client.
  LockAbilities Locking() const override;
  void ProtectRun() override;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace win16::backend::wayland
