// Painting: windows are marked invalid and painted from the loop when it has
// nothing else to do, parents before children, since a parent's background
// covers its children's pixels.
#include "platform/user/paint.h"

#include <algorithm>

#include "platform/gdi/surface_of.h"
#include "platform/user/clock.h"
#include "platform/user/nonclient.h"
#include "platform/user/windows.h"

namespace win16 {
namespace paint {
namespace {

int Depth(HWND hwnd) {
  int d = 0;
  for (const windows::Window* w = windows::Find(hwnd); w && w->parent; w = windows::Find(w->parent)) ++d;
  return d;
}

}  // namespace

void InvalidateTree(HWND hwnd) {
  windows::Window* w = windows::Find(hwnd);
  if (!w) return;
  w->needsPaint = w->needsErase = true;
  if (!w->parent) w->needsFrame = true;
  for (HWND c : windows::Children(hwnd)) InvalidateTree(c);
}

void InvalidateFrame(HWND hwnd) {
  if (windows::Window* w = windows::Find(windows::TopLevelOf(hwnd))) w->needsFrame = true;
}

void InvalidateBehind(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  if (w && w->parent) InvalidateTree(w->parent);
}

void SurfaceResized(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  if (w && !w->parent) gdi::ResizeSurfaceOf(hwnd, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

bool Next(MSG* out, HWND hwnd) {
  const windows::Window* best = nullptr;
  int bestDepth = 0;
  for (HWND h : windows::All()) {
    windows::Window* w = windows::Find(h);
    if (!w || !windows::IsShown(h)) continue;
    if (w->needsFrame && !w->parent) {
      w->needsFrame = false;
      nonclient::Draw(h);
    }
    if (!w->needsPaint || (hwnd && !windows::IsSelfOrDescendant(h, hwnd))) continue;
    const int d = Depth(h);
    if (!best || d < bestDepth || (d == bestDepth && w->serial < best->serial)) {
      best = w;
      bestDepth = d;
    }
  }
  if (!best) return false;
  *out = MSG{best->handle, WM_PAINT, 0, 0, static_cast<DWORD>(clock::NowMs()), {0, 0}};
  return true;
}

}  // namespace paint

void InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  windows::Window* w = windows::Find(hwnd);
  if (!w) return;
  // Whole windows are painted again: the layer keeps no update regions.
  w->needsPaint = true;
  if (erase) w->needsErase = true;
}

void UpdateWindow(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  if (w && w->needsPaint && windows::IsShown(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  windows::Window* w = windows::Find(hwnd);
  if (!w || !ps) return 0;
  const bool erase = w->needsErase;
  w->needsPaint = w->needsErase = false;
  // Painting this window covers its children: they paint again after it.
  for (HWND c : windows::Children(hwnd)) paint::InvalidateTree(c);
  // A child's border lies outside its client area: it is drawn with it.
  if (w->parent && (w->style & WS_BORDER)) nonclient::Draw(hwnd);
  ps->hdc = GetDC(hwnd);
  ps->fErase = FALSE;
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, ps->hdc, 0) ? FALSE : TRUE;
  GetClientRect(hwnd, &ps->rcPaint);
  return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps) ReleaseDC(hwnd, ps->hdc);
}

}  // namespace win16
