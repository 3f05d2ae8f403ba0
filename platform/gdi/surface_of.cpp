/*
 * Goes from any window handle up to its top-level window, which holds the surface, and resizes
 * that surface only when the size differs.
 */
#include "platform/gdi/surface_of.h"

#include "platform/user/windows.h"

namespace win16::gdi {

std::shared_ptr<Surface> SurfaceOf(HWND hwnd) {
  const windows::Window* top = windows::Find(windows::TopLevelOf(hwnd));
  return top ? top->surface : nullptr;
}

void ResizeSurfaceOf(HWND hwnd, int width, int height) {
  if (const std::shared_ptr<Surface> s = SurfaceOf(hwnd)) {
    if (s->Width() != width || s->Height() != height) s->Resize(width, height);
  }
}

}  // namespace win16::gdi
