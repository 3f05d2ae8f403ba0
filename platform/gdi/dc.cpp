/*
 * Keeps the open drawing contexts in the layer's table and serves the calls that read or change
 * their state. Open works out where a window lies on its top-level window's surface and how much
 * of it its parents let through, then stores that with the stock font, brush and pen. Calls that
 * take a handle look it up first and return 0 when it is unknown. An entry lasts until Close
 * erases it.
 */
#include "platform/gdi/dc.h"

#include <map>

#include "platform/backend/backend.h"
#include "platform/gdi/objects.h"
#include "platform/layer.h"
#include "platform/user/windows.h"

namespace win16::gdi::dc {
namespace {

Table& table() { return layer().dcs; }

Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

HDC NewHandle() {
  Table& t = table();
  // The search starts after the last handle given out and wraps from kLast to kFirst, so a
  // released handle is not reused at once. One full round is 16383 tries; after that all are taken
  // and the result is 0.
  for (int tries = 0; tries <= kLast - kFirst; ++tries) {
    t.last = static_cast<HDC>(t.last >= kLast ? kFirst : t.last + 1);
    if (!t.contexts.count(t.last)) return t.last;
  }
  return 0;
}

}  // namespace

HDC Open(HWND hwnd, bool wholeWindow) {
  Context c;
  if (hwnd) {
    const windows::Window* w = windows::Find(hwnd);
    const windows::Window* top = windows::Find(windows::TopLevelOf(hwnd));
    if (!w || !top) return 0;
    // Screen coordinates first, then the top-level window's surface's.
    const Box area = ToBox(wholeWindow ? w->rect : windows::ClientScreenRect(*w));
    Box clip = area;
    // The walk starts at the parent, so a whole-window context keeps its own frame but is still
    // cut to its parents' client areas.
    for (const windows::Window* p = windows::Find(w->parent); p; p = windows::Find(p->parent)) {
      clip = clip.Intersect(ToBox(windows::ClientScreenRect(*p)));
    }
    // Shared ownership: the surface lives at least as long as this context.
    c.surface = top->surface;
    // With the area at (120, 90) on the screen and the top-level window at (100, 50), the origin
    // is (20, 40).
    c.originX = area.left - top->rect.left;
    c.originY = area.top - top->rect.top;
    c.clip = clip.Offset(-top->rect.left, -top->rect.top);
  }
  c.handle = NewHandle();
  if (!c.handle) return 0;
  c.hwnd = hwnd;
  c.font = objects::Stock(SYSTEM_FONT);
  c.brush = objects::Stock(WHITE_BRUSH);
  c.pen = objects::Stock(BLACK_PEN);
  const HDC h = c.handle;
  table().contexts.emplace(h, std::move(c));
  return h;
}

bool Close(HDC hdc) { return table().contexts.erase(hdc) != 0; }

// The pointer holds until this context is closed; opening or closing others does not move map
// entries.
Context* Find(HDC hdc) {
  auto it = table().contexts.find(hdc);
  return it == table().contexts.end() ? nullptr : &it->second;
}

bool Selects(HGDIOBJ obj) {
  for (const auto& [h, c] : table().contexts) {
    if (c.font == obj || c.brush == obj || c.pen == obj) return true;
  }
  return false;
}

}  // namespace win16::gdi::dc

namespace win16 {

using gdi::dc::Context;

HDC GetDC(HWND hwnd) { return gdi::dc::Open(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return gdi::dc::Open(hwnd, true); }

INT ReleaseDC(HWND hwnd, HDC hdc) {
  const Context* c = gdi::dc::Find(hdc);
  // A context opened for another window is refused and stays open.
  if (!c || c->hwnd != hwnd) return 0;
  return gdi::dc::Close(hdc) ? 1 : 0;
}

INT GetDeviceCaps(HDC hdc, INT index) {
  if (!gdi::dc::Find(hdc)) return 0;
  switch (index) {
    case HORZRES: return backend::Current().ScreenWidth();
    case VERTRES: return backend::Current().ScreenHeight();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Context* c = gdi::dc::Find(hdc);
  if (!c) return 0;
  // The kind of object picks the slot, so one call serves brushes, pens and fonts. An unknown
  // object changes nothing; otherwise the caller gets the old handle and can select it back.
  HGDIOBJ* slot = nullptr;
  if (gdi::objects::FindBrush(obj)) slot = &c->brush;
  else if (gdi::objects::FindPen(obj)) slot = &c->pen;
  else if (gdi::objects::FindFont(obj)) slot = &c->font;
  if (!slot) return 0;
  const HGDIOBJ previous = *slot;
  *slot = obj;
  return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Context* c = gdi::dc::Find(hdc);
  if (!c) return 0;
  const COLORREF previous = c->background;
  c->background = color & 0xFFFFFFu;
  return previous;
}

COLORREF GetBkColor(HDC hdc) {
  const Context* c = gdi::dc::Find(hdc);
  return c ? c->background : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Context* c = gdi::dc::Find(hdc);
  if (!c) return 0;
  const COLORREF previous = c->text;
  c->text = color & 0xFFFFFFu;
  return previous;
}

COLORREF GetTextColor(HDC hdc) {
  const Context* c = gdi::dc::Find(hdc);
  return c ? c->text : 0;
}

INT SetBkMode(HDC hdc, INT mode) {
  Context* c = gdi::dc::Find(hdc);
  if (!c || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const INT previous = c->bkMode;
  c->bkMode = mode;
  return previous;
}

INT GetBkMode(HDC hdc) {
  const Context* c = gdi::dc::Find(hdc);
  return c ? c->bkMode : 0;
}

}  // namespace win16
