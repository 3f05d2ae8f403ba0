// What the screen is to show, as the user layer decides it and hands it to
// the backend. A backend only carries it out: it never looks at the window
// table to decide which window is the saver or what is drawn inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace win16::backend {

// One surface put on the screen at a place.
struct Layer {
  std::shared_ptr<gdi::Surface> surface;
  uint64_t generation = 0;  // the surface's when the scene was made
  RECT rect{};              // screen coordinates, the surface's whole size

  bool operator==(const Layer& o) const {
    return surface == o.surface && generation == o.generation && rect.left == o.rect.left &&
           rect.top == o.rect.top && rect.right == o.rect.right && rect.bottom == o.rect.bottom;
  }
};

// One native window: a top-level window of the layer, shown.
struct View {
  enum class Kind {
    Window,  // an ordinary window, the desktop's to manage (configuration mode)
    Saver,   // the saver window: covers the screen, out of the desktop's reach, holds the keyboard
  };
  HWND hwnd = 0;
  uint32_t serial = 0;  // the layer window's, so a handle used again is a new view
  Kind kind = Kind::Window;
  RECT rect{};          // screen coordinates; the saver's is the whole screen
  std::string title;    // Windows-1252
  HWND owner = 0;       // the view this one stays above; 0 for none
  // Back to front: the window's own surface first, then (the saver only)
  // the windows drawn inside it, such as its password prompt.
  std::vector<Layer> layers;

  bool operator==(const View& o) const {
    return hwnd == o.hwnd && serial == o.serial && kind == o.kind && rect.left == o.rect.left &&
           rect.top == o.rect.top && rect.right == o.rect.right && rect.bottom == o.rect.bottom &&
           title == o.title && owner == o.owner && layers == o.layers;
  }
};

struct Scene {
  std::vector<View> views;  // back to front
  HWND active = 0;          // the view that has the keyboard; 0 for none

  const View* Saver() const {
    for (const View& v : views) {
      if (v.kind == View::Kind::Saver) return &v;
    }
    return nullptr;
  }
  bool operator==(const Scene& o) const { return views == o.views && active == o.active; }
};

}  // namespace win16::backend
