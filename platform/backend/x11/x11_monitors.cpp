// Which part of the root window is the layer's screen: the primary monitor,
// from RandR's monitors (1.5), else the monitor at the origin, else the
// whole root.
#include <xcb/randr.h>

#include <cstdlib>
#include <memory>

#include "platform/backend/x11/x11_state.h"

namespace win16::backend::x11 {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* p) {
  return Reply<T>(p, &std::free);
}

gdi::Box Rect(int x, int y, int w, int h) { return gdi::Box{x, y, x + w, y + h}; }

}  // namespace

Screens QueryScreens(xcb_connection_t* c, xcb_window_t root, bool randr) {
  // Both asked at once: one round trip.
  const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, root);
  xcb_randr_get_monitors_cookie_t monitors{};
  if (randr) monitors = xcb_randr_get_monitors(c, root, 1);
  Screens s;
  if (auto g = Own(xcb_get_geometry_reply(c, geometry, nullptr))) s.root = Rect(0, 0, g->width, g->height);
  s.monitor = s.root;
  if (!randr) return s;
  auto m = Own(xcb_randr_get_monitors_reply(c, monitors, nullptr));
  if (!m) return s;
  bool atOrigin = false;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(m.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t& info = *it.data;
    if (info.width == 0 || info.height == 0) continue;
    const gdi::Box r = Rect(info.x, info.y, info.width, info.height);
    if (info.primary) return {r, s.root, static_cast<int>(info.width_in_millimeters), static_cast<int>(info.height_in_millimeters)};
    if (!atOrigin && info.x == 0 && info.y == 0) {
      s.monitor = r;
      s.monitorWidthMm = static_cast<int>(info.width_in_millimeters);
      s.monitorHeightMm = static_cast<int>(info.height_in_millimeters);
      atOrigin = true;
    }
  }
  return s;
}

}  // namespace win16::backend::x11
