// The Wayland backend's life, its queues, the pointer and the waking;
// Present() is in wayland_present.cpp, the roles in wayland_shells.cpp, the
// seat in wayland_seat.cpp, the outputs in wayland_outputs.cpp.
#include "platform/backend/wayland/wayland.h"

#include <poll.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/backend/wayland/protocols.h"
#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  State& s = *static_cast<State*>(data);
  const std::string_view is = interface;
  auto bind = [&](const wl_interface* what, uint32_t most) {
    return wl_registry_bind(registry, name, what, std::min(version, most));
  };
  if (is == wl_compositor_interface.name && !s.compositor) {
    // Version 4 marks damage in buffer pixels.
    s.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (is == wl_shm_interface.name && !s.shm) {
    s.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (is == xdg_wm_base_interface.name && !s.wmBase) {
    s.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    WatchWmBase(s);
  } else if (is == zwlr_layer_shell_v1_interface.name && !s.layerShell) {
    s.layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 1));
  } else if (is == zwlr_input_inhibit_manager_v1_interface.name && !s.inhibitManager) {
    s.inhibitManager =
        static_cast<zwlr_input_inhibit_manager_v1*>(bind(&zwlr_input_inhibit_manager_v1_interface, 1));
  } else if (is == wl_seat_interface.name && !s.seat) {
    BindSeat(s, name, version);
  } else if (is == wl_output_interface.name) {
    BindOutput(s, name, version);
  }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) {
  State& s = *static_cast<State*>(data);
  if (s.seat && name == s.seatName) ForgetSeat(s);
  ForgetOutput(s, name);
}

const wl_registry_listener kRegistry = {&Global, &GlobalRemove};

INT Clip(INT v, int size) {
  if (v < 0) return 0;
  if (v >= size) return static_cast<INT>(size - 1);
  return v;
}

int CursorSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int n = size ? std::atoi(size) : 0;
  return n > 0 && n <= 256 ? n : 24;
}

}  // namespace

State::State() = default;

void State::Connect() {
  display = wl_display_connect(nullptr);
  if (!display) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    throw std::runtime_error(std::string("cannot connect to the Wayland display ") + (name ? name : "wayland-0") +
                             ": " + std::strerror(errno));
  }
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, this);
  // The globals, then what the outputs and the seat say of themselves.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0)
    throw std::runtime_error("the Wayland display did not answer");
  if (!compositor || !shm || !wmBase) throw std::runtime_error("the compositor offers no wl_compositor, wl_shm or xdg_wm_base");
  const Output* first = Screen();
  if (!first) throw std::runtime_error("the compositor shows no output");
  screen = LogicalSize(*first);
  if (screen.width <= 0 || screen.height <= 0) throw std::runtime_error("the compositor's first output has no size");
  xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkb) throw std::runtime_error("cannot start xkbcommon");
  cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize(), shm);
  cursorSurface = wl_compositor_create_surface(compositor);
  wake.Watch(wl_display_get_fd(display));
  AdoptGuardian(*this);
}

State::~State() {
  if (prepared) wl_display_cancel_read(display);
  keyboardFocus = nullptr;  // they point into the natives
  pointerOver = nullptr;
  natives.clear();
  if (inhibitor) zwlr_input_inhibitor_v1_destroy(inhibitor);
  if (seat) ForgetSeat(*this);
  while (!outputs.empty()) ForgetOutput(*this, outputs.back()->name);
  keys.reset();
  if (keymap) xkb_keymap_unref(keymap);
  if (xkb) xkb_context_unref(xkb);
  if (cursorSurface) wl_surface_destroy(cursorSurface);
  if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
  if (inhibitManager) zwlr_input_inhibit_manager_v1_destroy(inhibitManager);
  if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
  if (wmBase) xdg_wm_base_destroy(wmBase);
  if (shm) wl_shm_destroy(shm);
  if (compositor) wl_compositor_destroy(compositor);
  if (registry) wl_registry_destroy(registry);
  if (display) {
    wl_display_flush(display);
    wl_display_disconnect(display);
  }
}

void State::Lost(const char* where) {
  const int code = wl_display_get_error(display);
  const wl_interface* what = nullptr;
  uint32_t id = 0;
  const uint32_t protocolCode = code == EPROTO ? wl_display_get_protocol_error(display, &what, &id) : 0;
  if (code == EPROTO)
    std::fprintf(stderr, "marvisto: the compositor ended the connection (%s: error %u on %s)\n", where, protocolCode,
                 what ? what->name : "an object");
  else
    std::fprintf(stderr, "marvisto: the Wayland display connection failed (%s: %s)\n", where,
                 std::strerror(code ? code : errno));
  std::fflush(stderr);
  // Nothing of ours can be shown or heard any more; the settings file is
  // never left half-written, so the program can end here.
  std::_Exit(1);
}

void State::Settled() {
  // Focus moving between our own surfaces is no deactivation; it is one
  // when none of them is left with the keyboard.
  if (focusLostBy && !keyboardFocus) Request(WindowRequest::Kind::Deactivate, focusLostBy);
  focusLostBy = 0;
}

void State::Take() {
  if (prepared) {
    prepared = false;
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      if (wl_display_read_events(display) < 0) Lost("reading");
    } else {
      wl_display_cancel_read(display);
    }
  }
  if (wl_display_dispatch_pending(display) < 0) Lost("dispatching");
  // What the handlers asked for at once: a keyboard made for a new device
  // must reach the compositor before that device's first key does.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) Lost("sending");
  // The compositor leaves repeating held keys to us.
  if (const uint64_t due = wake.RepeatsDue(); due > 0 && repeating) {
    for (uint64_t i = 0; i < std::min<uint64_t>(due, 8); ++i) Push(repeatEvent);
  }
  TakeLink(*this);
  Settled();
}

void State::Sleep() {
  if (prepared) return;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) Lost("dispatching");
  }
  prepared = true;
  Settled();
  // A full socket keeps the rest for the next flush, which the loop's next
  // round makes.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) Lost("sending");
  wake.Lower();
  if (!input.empty() || !requests.empty()) wake.Raise();
}

const Output* State::Screen() const {
  for (const auto& o : outputs) {
    if (o->described) return o.get();
  }
  return nullptr;
}

Output* State::OutputByName(uint32_t name) {
  for (const auto& o : outputs) {
    if (o->name == name) return o.get();
  }
  return nullptr;
}

Native* State::Of(wl_surface* surface) {
  if (!surface) return nullptr;
  for (const auto& n : natives) {
    if (n->surface == surface) return n.get();
  }
  return nullptr;
}

void State::Forget(const Native* n) {
  // A surface of ours that goes takes the keyboard with it, but that is
  // the layer's own doing, no deactivation.
  if (keyboardFocus == n) {
    keyboardFocus = nullptr;
    StopRepeat();
  }
  if (pointerOver == n) pointerOver = nullptr;
}

void State::Request(WindowRequest::Kind kind, HWND hwnd) {
  if (requests.size() >= kMaxRequests) requests.pop_front();
  requests.push_back({kind, hwnd});
}

void State::Push(const InputEvent& e) {
  // Moves not yet taken are worth only their last position.
  if (e.kind == InputEvent::Kind::MouseMove && !input.empty() && input.back().kind == InputEvent::Kind::MouseMove) {
    input.back() = e;
    return;
  }
  if (input.size() >= kMaxInput) input.pop_front();
  input.push_back(e);
}

void State::StopRepeat() {
  if (!repeating) return;
  repeating = 0;
  wake.StopRepeat();
}

void State::ApplyCursor() {
  if (!pointer || !pointerOver) return;
  wl_cursor* arrow = cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
  if (!cursorShown || !arrow || arrow->image_count == 0) {
    wl_pointer_set_cursor(pointer, pointerSerial, nullptr, 0, 0);
    return;
  }
  wl_cursor_image* image = arrow->images[0];
  wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
  wl_surface_damage(cursorSurface, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
  wl_surface_commit(cursorSurface);
  wl_pointer_set_cursor(pointer, pointerSerial, cursorSurface, static_cast<int32_t>(image->hotspot_x),
                        static_cast<int32_t>(image->hotspot_y));
}

Wayland::Wayland() : s_(std::make_unique<State>()) { s_->Connect(); }

Wayland::~Wayland() = default;

INT Wayland::ScreenWidth() const { return static_cast<INT>(s_->screen.width); }
INT Wayland::ScreenHeight() const { return static_cast<INT>(s_->screen.height); }
int Wayland::InputFd() const { return s_->wake.Fd(); }

bool Wayland::NextInput(InputEvent* event) {
  State& s = *s_;
  if (s.input.empty()) s.Take();
  if (s.input.empty()) return false;
  *event = s.input.front();
  s.input.pop_front();
  return true;
}

bool Wayland::NextWindowRequest(WindowRequest* request) {
  State& s = *s_;
  if (s.requests.empty()) s.Take();
  if (s.requests.empty()) return false;
  *request = s.requests.front();
  s.requests.pop_front();
  return true;
}

POINT Wayland::CursorPos() const { return s_->pointerAt; }

void Wayland::SetCursorPos(INT x, INT y) {
  // Wayland gives clients no way to move the pointer: only where the layer
  // believes it is changes, until the pointer moves again.
  s_->pointerAt = {Clip(x, s_->screen.width), Clip(y, s_->screen.height)};
}

void Wayland::ShowCursor(bool show) {
  State& s = *s_;
  if (show == s.cursorShown) return;  // the layer asks on every move
  s.cursorShown = show;
  s.ApplyCursor();
}

LockAbilities Wayland::Locking() const {
  const State& s = *s_;
  LockAbilities can;
  // Under a guardian, the inhibitor is the guardian's.
  can.lock = s.layerShell && (s.guarded || s.inhibitManager);
  // The inhibitor and the overlays go with the client that made them.
  can.endsWithClient = true;
  can.guardian = LockAbilities::Guardian::Above;
  return can;
}

void Wayland::ProtectRun() { s_->lock = true; }

}  // namespace win16::backend::wayland
