// Internal: the surface a window draws into, for USER and the test seams.
#pragma once

#include <memory>

#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace win16::gdi {

// The surface of `hwnd`'s top-level window; null for no window.
std::shared_ptr<Surface> SurfaceOf(HWND hwnd);
// After a top-level window changed size: its surface follows, keeping what
// overlaps. Contexts already taken keep drawing into the same surface.
void ResizeSurfaceOf(HWND hwnd, int width, int height);

}  // namespace win16::gdi
