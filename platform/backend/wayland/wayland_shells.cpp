// The roles our surfaces take: ordinary and fullscreen xdg toplevels, and
// overlay layer surfaces for a lock; their configure handshakes and the
// compositor's close requests. Frames are committed here too.
#include "platform/backend/wayland/protocols.h"
#include "platform/backend/wayland/wayland_state.h"
#include "platform/kernel/ansi.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;

// The Native itself is the listeners' data, so it must stay at one address while its protocol
// objects live. It cannot be copied, and its destructor destroys them.
Native& Of(void* data) { return *static_cast<Native*>(data); }

void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase = {&Ping};

// Ends a configure sequence: the toplevel's own event has already left the offered size in the
// Native, and this one makes it count. Only a fullscreen surface takes that size; an ordinary
// window keeps the one it was given.
void SurfaceConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
  Native& n = Of(data);
  xdg_surface_ack_configure(xdg, serial);
  if (n.role == Native::Role::Fullscreen) {
    // No size offered: the compositor leaves it to us, and the output's is
    // the one that covers it.
    Size size{n.offeredWidth, n.offeredHeight};
    if (size.width <= 0 || size.height <= 0) {
      if (const Output* o = n.state->OutputByName(n.output)) size = LogicalSize(*o);
    }
    n.width = size.width;
    n.height = size.height;
  }
  n.configured = true;
  // Stays set until Show() or Recommit() commits, while `configured` is never cleared here.
  n.acked = true;
}
const xdg_surface_listener kXdgSurface = {&SurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  Native& n = Of(data);
  n.offeredWidth = width;
  n.offeredHeight = height;
}
void ToplevelClose(void* data, xdg_toplevel*) {
  Native& n = Of(data);
  // Only queued: the surface stays until the program acts on the request.
  n.state->Request(WindowRequest::Kind::Close, n.hwnd);
}
void ConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void WmCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {&ToplevelConfigure, &ToplevelClose, &ConfigureBounds, &WmCapabilities};

// Here one event brings both serial and size. MakeRole() asks for a size of 0 by 0, so the
// compositor's answer is the one used.
void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  Native& n = Of(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  n.width = static_cast<int>(width);
  n.height = static_cast<int>(height);
  n.configured = true;
  n.acked = true;
}
// Only marked, as the objects are still ours to destroy in ~Native().
void LayerClosed(void* data, zwlr_layer_surface_v1*) { Of(data).closed = true; }
const zwlr_layer_surface_v1_listener kLayer = {&LayerConfigure, &LayerClosed};

}  // namespace

void WatchWmBase(State& s) { xdg_wm_base_add_listener(s.wmBase, &kWmBase, &s); }

void MakeRole(State& s, Native& n, const Output* on, INT width, INT height) {
  n.state = &s;
  n.surface = wl_compositor_create_surface(s.compositor);
  if (n.role == Native::Role::Overlay) {
    n.layer = zwlr_layer_shell_v1_get_layer_surface(s.layerShell, n.surface, on ? on->output : nullptr,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "marvisto");
    zwlr_layer_surface_v1_add_listener(n.layer, &kLayer, &n);
    // The whole output, over every panel, and every key ours.
    zwlr_layer_surface_v1_set_anchor(n.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                  ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(n.layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(n.layer, -1);
    if (s.guarded) {
      // The guardian's overlay beneath takes every key and click (it holds
      // the inhibitor): ours is for showing only, and lets the pointer
      // through to it.
      zwlr_layer_surface_v1_set_keyboard_interactivity(n.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
      wl_region* none = wl_compositor_create_region(s.compositor);
      wl_surface_set_input_region(n.surface, none);
      wl_region_destroy(none);
    } else {
      zwlr_layer_surface_v1_set_keyboard_interactivity(n.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    }
    wl_surface_commit(n.surface);
    return;
  }
  n.xdg = xdg_wm_base_get_xdg_surface(s.wmBase, n.surface);
  xdg_surface_add_listener(n.xdg, &kXdgSurface, &n);
  n.toplevel = xdg_surface_get_toplevel(n.xdg);
  xdg_toplevel_add_listener(n.toplevel, &kToplevel, &n);
  xdg_toplevel_set_app_id(n.toplevel, "marvisto");
  xdg_toplevel_set_title(n.toplevel, ansi::ToUtf8(n.title).c_str());
  if (n.role == Native::Role::Fullscreen) {
    xdg_toplevel_set_fullscreen(n.toplevel, on ? on->output : nullptr);
  } else {
    // Our own size and no other: a tiling compositor floats such a window.
    n.width = width;
    n.height = height;
    xdg_toplevel_set_min_size(n.toplevel, width, height);
    xdg_toplevel_set_max_size(n.toplevel, width, height);
  }
  wl_surface_commit(n.surface);
}

void TakeInput(Native& n) {
  if (!n.layer) return;
  zwlr_layer_surface_v1_set_keyboard_interactivity(n.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  wl_surface_set_input_region(n.surface, nullptr);  // all of it again
  wl_surface_commit(n.surface);
  n.acked = false;
}

void SetTitle(Native& n, const std::string& title) {
  n.title = title;
  // An overlay has no toplevel, so its title is only remembered.
  if (n.toplevel) xdg_toplevel_set_title(n.toplevel, ansi::ToUtf8(title).c_str());
}

void SetParent(Native& n, const Native* parent) {
  n.parent = parent ? parent->hwnd : HWND{0};
  // A null parent, or one without a toplevel, clears the relation.
  if (n.toplevel) xdg_toplevel_set_parent(n.toplevel, parent ? parent->toplevel : nullptr);
}

void Resize(Native& n, INT width, INT height) {
  n.width = width;
  n.height = height;
  if (!n.toplevel) return;
  // The limits are pending state and take effect with the next commit, normally the frame of the
  // new size.
  xdg_toplevel_set_min_size(n.toplevel, width, height);
  xdg_toplevel_set_max_size(n.toplevel, width, height);
}

// Attach and damage are pending until the commit, which applies them together, so the compositor
// never shows half a frame.
void Show(Native& n, ShmBuffer& buffer, const std::vector<gdi::Box>& damage) {
  wl_surface_attach(n.surface, buffer.Buffer(), 0, 0);
  // Damage in buffer pixels exists from version 4 of the surface. Both requests take a width and
  // height, so a box from 10 to 30 is sent as 10 and 20.
  const bool inBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(n.surface)) >= 4;
  for (const gdi::Box& b : damage) {
    if (inBufferPixels) wl_surface_damage_buffer(n.surface, b.left, b.top, b.right - b.left, b.bottom - b.top);
    else wl_surface_damage(n.surface, b.left, b.top, b.right - b.left, b.bottom - b.top);
  }
  wl_surface_commit(n.surface);
  buffer.Attached();
  n.shown = true;
  // This commit also answers any acknowledged configure, so no Recommit() is needed after it.
  n.acked = false;
}

void Recommit(Native& n) {
  // The compositor may hold its change back until we commit the state
  // we acknowledged.
  wl_surface_commit(n.surface);
  n.acked = false;
}

Native::~Native() {
  // The protocol wants role objects gone before what they were made from: the toplevel before its
  // xdg_surface, and that before the wl_surface.
  if (layer) zwlr_layer_surface_v1_destroy(layer);
  if (toplevel) xdg_toplevel_destroy(toplevel);
  if (xdg) xdg_surface_destroy(xdg);
  if (surface) wl_surface_destroy(surface);
  // The buffers go after the surface that showed them.
  buffers.clear();
}

}  // namespace win16::backend::wayland
