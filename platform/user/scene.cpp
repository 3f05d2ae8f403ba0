/*
 * Turns the window table into the list of views the backend shows. Build first looks for a saver
 * window, then goes through the shown top-level windows from back to front and gives each its own
 * view, or sets it aside as a layer of the saver's view. Windows are looked up by handle at each
 * step, and the table is only read here.
 */
#include "platform/user/scene.h"

#include <algorithm>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/user/styles.h"
#include "platform/user/windows.h"

namespace win16::scene {
namespace {

using backend::Layer;
using backend::View;

bool Covers(const RECT& r, const RECT& screen) {
  return r.left <= screen.left && r.top <= screen.top && r.right >= screen.right && r.bottom >= screen.bottom;
}

const windows::Window* ShownTop(HWND h) {
  const windows::Window* w = windows::Find(h);
  return w && !w->parent && (w->style & WS_VISIBLE) && w->surface ? w : nullptr;
}

HWND OwnerOf(const windows::Window& w) { return w.owner ? windows::TopLevelOf(w.owner) : HWND{0}; }

bool OwnedBy(HWND h, HWND owner) {
  const windows::Window* w = windows::Find(h);
  for (size_t depth = 0; w && depth < 64; ++depth) {  // owners cannot loop, but stay safe
    const HWND o = OwnerOf(*w);
    if (!o) return false;
    if (o == owner) return true;
    w = windows::Find(o);
  }
  return false;
}

// The front-most shown top-most window over the whole screen.
HWND FindSaver(const RECT& screen) {
  for (HWND h : windows::ZOrder()) {
    const windows::Window* w = ShownTop(h);
    if (w && (w->exStyle & WS_EX_TOPMOST) && Covers(w->rect, screen)) return h;
  }
  return 0;
}

// Shown top-level windows back to front, each after the window that owns it.
std::vector<HWND> StackingOrder() {
  const auto& z = windows::ZOrder();  // front first
  std::vector<HWND> order;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    if (ShownTop(*it)) order.push_back(*it);
  }
  const size_t n = order.size();
  // Each pass moves one window that lies before its owner to just after it, then starts over: [P,
  // O] with P owned by O becomes [O, P]. An owner that is not shown is not in the list and moves
  // nothing. The limit of n * n passes ends the loop in any case.
  for (size_t pass = 0; pass < n * n; ++pass) {
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i) {
      const HWND owner = OwnerOf(*windows::Find(order[i]));
      if (!owner || std::find(order.begin() + static_cast<ptrdiff_t>(i) + 1, order.end(), owner) == order.end())
        continue;
      const HWND h = order[i];
      order.erase(order.begin() + static_cast<ptrdiff_t>(i));
      order.insert(std::find(order.begin(), order.end(), owner) + 1, h);
      moved = true;
    }
    if (!moved) break;
  }
  return order;
}

}  // namespace

backend::Scene Build() {
  const backend::Backend& b = backend::Current();
  const RECT screen{0, 0, b.ScreenWidth(), b.ScreenHeight()};
  const HWND saver = FindSaver(screen);
  const uint32_t saverSerial = saver ? windows::Find(saver)->serial : 0;
  backend::Scene scene;
  std::vector<Layer> inside;
  for (HWND h : StackingOrder()) {
    const windows::Window& w = *windows::Find(h);
    Layer layer{w.surface, w.surface->Generation(), w.rect};
    // Serials follow creation: with a saver of serial 5, a window of serial 7 goes inside it and
    // one of serial 3 keeps its own view, unless the saver owns it.
    if (saver && h != saver && (OwnedBy(h, saver) || w.serial > saverSerial)) {
      inside.push_back(std::move(layer));
      continue;
    }
    View v;
    v.hwnd = h;
    v.serial = w.serial;
    v.kind = h == saver ? View::Kind::Saver : View::Kind::Window;
    v.rect = h == saver ? screen : w.rect;
    v.title = w.text;
    v.owner = OwnerOf(w);
    v.layers.push_back(std::move(layer));
    scene.views.push_back(std::move(v));
  }
  // The keyboard goes to the active window's view, or to the saver's when
  // the active window is drawn inside it.
  const HWND active = GetActiveWindow();
  for (View& v : scene.views) {
    // These come after the saver's own layer and keep their stacking order, so the front-most one
    // ends up last.
    if (v.kind == View::Kind::Saver) v.layers.insert(v.layers.end(), inside.begin(), inside.end());
    if (active && (v.hwnd == active || v.kind == View::Kind::Saver)) scene.active = v.hwnd;
  }
  return scene;
}

}  // namespace win16::scene
