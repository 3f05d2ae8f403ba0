// Internal: the table of drawing contexts. A context draws into the surface
// of its window's top-level window, at the window's offset, clipped to the
// window (and to every window above it in the parent chain).
#pragma once

#include <map>
#include <memory>

#include "platform/gdi/canvas.h"
#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace win16::gdi::dc {

struct Context {
  HDC handle = 0;
  HWND hwnd = 0;
  std::shared_ptr<Surface> surface;  // none for the screen's context
  int originX = 0;                   // where (0, 0) lies on the surface
  int originY = 0;
  Box clip{};                        // on the surface
  COLORREF text = RGB(0, 0, 0);
  COLORREF background = RGB(255, 255, 255);
  INT bkMode = OPAQUE;
  HFONT font = 0;
  HBRUSH brush = 0;
  HPEN pen = 0;
  POINT position{0, 0};

  Canvas Paint() const { return Canvas(surface.get(), originX, originY, clip); }
};

// A new context for `hwnd`'s client area, or with `wholeWindow` for all of
// it, caption and frame included; hwnd 0 is the screen, which measures but
// draws nowhere. 0 when `hwnd` is no window.
HDC Open(HWND hwnd, bool wholeWindow);
bool Close(HDC hdc);
Context* Find(HDC hdc);
// True when a live context has `obj` selected.
bool Selects(HGDIOBJ obj);

// Context handles keep clear of the object handles, so one is never taken
// for the other.
inline constexpr HDC kFirst = 0xC000;
inline constexpr HDC kLast = 0xFFFE;

// Every drawing context not yet released.
struct Table {
  std::map<HDC, Context> contexts;
  HDC last = kFirst - 1;
};

}  // namespace win16::gdi::dc
