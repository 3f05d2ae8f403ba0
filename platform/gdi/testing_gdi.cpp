// The GDI test seams: framebuffer read-back, PNG dumps and live counts.
#include <algorithm>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/png.h"
#include "platform/gdi/surface_of.h"
#include "platform/layer.h"
#include "platform/testing.h"
#include "platform/user/windows.h"

namespace win16::testing {

// Reads the window's client area out of its top-level window's surface. The frame stays empty when
// the window or the surface isn't found.
Frame Capture(HWND hwnd) {
  Frame f;
  const windows::Window* w = windows::Find(hwnd);
  const windows::Window* top = windows::Find(windows::TopLevelOf(hwnd));
  const std::shared_ptr<gdi::Surface> s = gdi::SurfaceOf(hwnd);
  if (!w || !top || !s) return f;
  const RECT client = windows::ClientScreenRect(*w);
  // Both rectangles are in screen coordinates, so their difference is the client's place in the
  // surface: a client at 110 in a top-level window at 100 starts at column 10.
  const int ox = client.left - top->rect.left;
  const int oy = client.top - top->rect.top;
  // An inverted client rectangle counts as empty; a negative size would turn huge in the cast to
  // size_t below.
  f.width = std::max(0, client.right - client.left);
  f.height = std::max(0, client.bottom - client.top);
  f.pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  for (int y = 0; y < f.height; ++y) {
    // Pixel gives 0 outside the surface, so a client area reaching past its edge reads as black
    // there.
    for (int x = 0; x < f.width; ++x) f.pixels[static_cast<size_t>(y * f.width + x)] = s->Pixel(ox + x, oy + y);
  }
  return f;
}

// Takes the whole top-level surface, even when `hwnd` is a child.
Frame CaptureWindow(HWND hwnd) {
  Frame f;
  const std::shared_ptr<gdi::Surface> s = gdi::SurfaceOf(hwnd);
  if (!s) return f;
  f.width = s->Width();
  f.height = s->Height();
  f.pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) f.pixels[static_cast<size_t>(y * f.width + x)] = s->Pixel(x, y);
  }
  return f;
}

uint32_t Pixel(HWND hwnd, INT x, INT y) {
  const windows::Window* w = windows::Find(hwnd);
  const windows::Window* top = windows::Find(windows::TopLevelOf(hwnd));
  const std::shared_ptr<gdi::Surface> s = gdi::SurfaceOf(hwnd);
  if (!w || !top || !s) return 0;
  const RECT client = windows::ClientScreenRect(*w);
  // Checked against the client area, not the surface, or a point outside it would read a
  // neighbour's pixels. The 0 returned looks the same as black.
  if (x < 0 || y < 0 || x >= client.right - client.left || y >= client.bottom - client.top) return 0;
  return s->Pixel(client.left - top->rect.left + x, client.top - top->rect.top + y);
}

bool WritePng(HWND hwnd, const std::string& path) {
  const std::shared_ptr<gdi::Surface> s = gdi::SurfaceOf(hwnd);
  if (!s) return false;
  std::vector<uint32_t> pixels(static_cast<size_t>(s->Width()) * static_cast<size_t>(s->Height()));
  // The stride equals the width, so rows lie back to back with no gap.
  s->Read(s->Bounds(), pixels.data(), static_cast<size_t>(s->Width()));
  return gdi::png::Write(path, s->Width(), s->Height(), pixels.data());
}

int LiveDCs() { return static_cast<int>(layer().dcs.contexts.size()); }
// Counts only handles from kFirstMade up; objects under lower handles are left out.
int LiveGdiObjects() {
  int n = 0;
  for (const auto& [h, o] : layer().gdiObjects.objects) n += h >= gdi::objects::kFirstMade ? 1 : 0;
  return n;
}

}  // namespace win16::testing
