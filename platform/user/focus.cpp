// Focus, activation, capture and the window state calls around them:
// enabling, showing, moving and naming windows.
#include "platform/user/focus.h"

#include <algorithm>

#include "platform/layer.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/windows.h"

namespace win16 {
namespace focus {
namespace {

// Keeps one focus window, one active top-level window and one capture window in the layer's state,
// and sends the messages that tell windows when focus or activation moves. SetFocus and
// SetActiveWindow call each other: focusing a control in an inactive window activates its top
// level first, and activating a window drops a focus that lies outside it. Destruction comes in
// two steps, OnDestroy while the window still exists and AfterDestroy once it is gone. Window
// rectangles are held in screen coordinates, so the geometry calls convert to and from the
// parent's client area.
State& state() { return layer().focus; }

// The front-most shown and enabled top-level window other than `except`,
// preferring `preferred` (the owner of a window that goes away).
HWND NextToActivate(HWND except, HWND preferred) {
  // The owner must pass the same tests as the rest: a hidden or disabled owner is passed over for
  // the z-order search.
  if (preferred && preferred != except && windows::IsShown(preferred) && windows::IsEnabledChain(preferred))
    return preferred;
  for (HWND h : windows::ZOrder()) {
    if (h != except && windows::IsShown(h) && windows::IsEnabledChain(h)) return h;
  }
  return 0;
}

}  // namespace

void OnDestroy(HWND hwnd) {
  State& s = state();
  // Noted now because GetParent finds nothing once the window is gone.
  if (s.active == hwnd) s.ownerOfGone = GetParent(hwnd);
  if (s.capture && windows::IsSelfOrDescendant(s.capture, hwnd)) s.capture = 0;
  // Done while the window still exists, so that the control losing the focus can still receive
  // WM_KILLFOCUS.
  if (s.focus && windows::IsSelfOrDescendant(s.focus, hwnd)) SetFocus(0);
}

void AfterDestroy(HWND hwnd) {
  State& s = state();
  if (s.active != hwnd) return;
  // Cleared first, so that SetActiveWindow sees no old window to ask for permission or to notify.
  s.active = 0;
  const HWND owner = windows::TopLevelOf(s.ownerOfGone);
  // Used once: a handle left here could steer a later, unrelated destruction.
  s.ownerOfGone = 0;
  if (const HWND next = NextToActivate(hwnd, owner)) SetActiveWindow(next);
}

}  // namespace focus

using windows::Find;

HWND GetFocus() { return focus::state().focus; }
HWND GetActiveWindow() { return focus::state().active; }

// Activates the top level that holds `hwnd` and returns the window that was active before. The old
// window is asked and told first, then the state changes, then the new window is told.
HWND SetActiveWindow(HWND hwnd) {
  focus::State& s = focus::state();
  hwnd = windows::TopLevelOf(hwnd);
  const HWND old = s.active;
  if (hwnd == old) return old;
  if (old && Find(old)) {
    // A window may refuse to lose the activation.
    if (!SendMessage(old, WM_NCACTIVATE, FALSE, 0) && Find(old)) return old;
    if (Find(hwnd)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, 0));
    paint::InvalidateFrame(old);
  }
  // Looked up again, since the handlers just run may have destroyed the window.
  s.active = Find(hwnd) ? hwnd : 0;
  // The focus may not stay outside the active window. `active` is already set here, and
  // SetFocus(0) activates nothing, so this does not loop back.
  if (s.focus && windows::TopLevelOf(s.focus) != s.active) SetFocus(0);
  if (s.active) {
    windows::BringToTop(s.active);
    SendMessage(s.active, WM_NCACTIVATE, TRUE, 0);
    SendMessage(s.active, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, 0));
    paint::InvalidateFrame(s.active);
    // The window itself takes the focus unless its WM_ACTIVATE handler has already placed it.
    // While SetFocus is activating on behalf of a child, `settingFocus` holds this back; otherwise
    // the top level would gain and at once lose the focus before the child got it.
    if (!s.focus && !s.settingFocus && Find(s.active)) SetFocus(s.active);
  }
  return old;
}

// Moves the focus and returns the window that had it at the time of the call. 0 takes the focus
// away from everyone; an unknown handle changes nothing.
HWND SetFocus(HWND hwnd) {
  focus::State& s = focus::state();
  const HWND old = s.focus;
  if (hwnd && !Find(hwnd)) return old;
  if (hwnd == old) return old;
  if (hwnd && windows::TopLevelOf(hwnd) != s.active) {
    s.settingFocus = true;
    SetActiveWindow(hwnd);
    s.settingFocus = false;
    if (windows::TopLevelOf(hwnd) != s.active) return old;  // the activation was refused
  }
  // Read again rather than taken from `old`: the activation above may already have cleared the
  // focus and sent WM_KILLFOCUS, and using `old` would send it twice.
  const HWND prev = s.focus;
  // Stored before the messages go out, so that a handler calling GetFocus sees the new window.
  s.focus = hwnd;
  if (prev && Find(prev)) SendMessage(prev, WM_KILLFOCUS, hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed `hwnd`; then WM_SETFOCUS
  // would be false news.
  if (hwnd && Find(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, prev, 0);
  return old;
}

HWND SetCapture(HWND hwnd) {
  const HWND old = focus::state().capture;
  focus::state().capture = Find(hwnd) ? hwnd : 0;
  return old;
}
void ReleaseCapture() { focus::state().capture = 0; }
HWND GetCapture() { return focus::state().capture; }

// Returns whether the window was disabled before the call, not whether the call worked.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  windows::Window* w = Find(hwnd);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  // Acts on a real change only. Disabling a disabled window compares 1 with 1 and stays silent;
  // enabling it compares 1 with 0 and sends WM_ENABLE.
  if (wasDisabled != !enable) {
    if (!enable && GetFocus() && windows::IsSelfOrDescendant(GetFocus(), hwnd)) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return wasDisabled;
}

// Looks at the window's own flag; a disabled parent does not count here.
BOOL IsWindowEnabled(HWND hwnd) {
  const windows::Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns the earlier visibility. `cmd` matters in two ways: SW_HIDE against everything else, and
// SW_SHOWNORMAL, which also activates a window without a parent.
BOOL ShowWindow(HWND hwnd, INT cmd) {
  windows::Window* w = Find(hwnd);
  if (!w) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const bool show = cmd != SW_HIDE;
  // Showing a window that is already visible ends here, so it is not activated either.
  if (show == static_cast<bool>(wasVisible)) return wasVisible;
  if (show) w->style |= WS_VISIBLE;
  else w->style &= ~WS_VISIBLE;
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  if (show) {
    paint::InvalidateTree(hwnd);
    if (!w->parent && cmd == SW_SHOWNORMAL) SetActiveWindow(hwnd);
    input::Appeared(hwnd);
  } else {
    paint::InvalidateBehind(hwnd);
    if (GetFocus() && windows::IsSelfOrDescendant(GetFocus(), hwnd)) SetFocus(0);
    if (GetActiveWindow() == hwnd) {
      // Cleared directly, so the hidden window is not asked through WM_NCACTIVATE and cannot
      // refuse to give way.
      focus::state().active = 0;
      if (const HWND next = focus::NextToActivate(hwnd, w->owner)) SetActiveWindow(next);
    }
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) { return windows::IsShown(hwnd) ? TRUE : FALSE; }

// `x` and `y` count from the parent's client area, or from the screen for a window without a
// parent.
void MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL repaint) {
  windows::Window* w = Find(hwnd);
  if (!w) return;
  RECT before;
  GetClientRect(hwnd, &before);
  INT ox = 0, oy = 0;
  if (const windows::Window* p = Find(w->parent)) {
    const RECT c = windows::ClientScreenRect(*p);
    ox = c.left;
    oy = c.top;
  }
  // Taken before the rectangle is overwritten. With the parent's client area at x = 100, a move to
  // x = 10 gives a left edge of 110; from an old edge of 90 that makes dx 20.
  const INT dx = static_cast<INT>(ox + x - w->rect.left), dy = static_cast<INT>(oy + y - w->rect.top);
  // Must come before the new rectangle is stored, while the window still covers its old place.
  paint::InvalidateBehind(hwnd);
  w->rect = {static_cast<INT>(ox + x), static_cast<INT>(oy + y), static_cast<INT>(ox + x + cx),
             static_cast<INT>(oy + y + cy)};
  // Children keep their place inside the window.
  std::vector<HWND> stack = windows::Children(hwnd);
  // Walks the whole subtree with a stack: rectangles are in screen coordinates, so grandchildren
  // need the same shift as children.
  while (!stack.empty()) {
    windows::Window* c = Find(stack.back());
    stack.pop_back();
    if (!c) continue;
    c->rect = {static_cast<INT>(c->rect.left + dx), static_cast<INT>(c->rect.top + dy),
               static_cast<INT>(c->rect.right + dx), static_cast<INT>(c->rect.bottom + dy)};
    for (HWND g : windows::Children(c->handle)) stack.push_back(g);
  }
  paint::SurfaceResized(hwnd);
  // The layer keeps no copy of the old pixels, so even a move without
  // repainting must be drawn again.
  (void)repaint;
  paint::InvalidateTree(hwnd);
  // A window whose client area took another size is told its new size.
  RECT after;
  GetClientRect(hwnd, &after);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. A pure move
  // sends no WM_SIZE.
  if (after.right != before.right || after.bottom != before.bottom)
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(after.right), static_cast<WORD>(after.bottom)));
}

void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }

// The buffer is emptied first, so the caller reads an empty string if nothing answers WM_GETTEXT.
INT GetWindowText(HWND hwnd, LPSTR buf, INT cbBuf) {
  if (!buf || cbBuf <= 0) return 0;
  buf[0] = '\0';
  return static_cast<INT>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(cbBuf), reinterpret_cast<LPARAM>(buf)));
}

// Falls back to the owner for a window without a parent; OnDestroy relies on this to find who
// takes over from a popup.
HWND GetParent(HWND hwnd) {
  const windows::Window* w = Find(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : w->owner;
}

// Stores the two style words and returns the old value; another index changes nothing and gives 0.
// Flipping WS_VISIBLE or WS_DISABLED here skips the messages and focus changes that ShowWindow and
// EnableWindow make.
LONG SetWindowLong(HWND hwnd, INT index, LONG value) {
  windows::Window* w = Find(hwnd);
  if (!w) return 0;
  LONG old = 0;
  if (index == GWL_STYLE) {
    old = static_cast<LONG>(w->style);
    w->style = static_cast<DWORD>(value);
  } else if (index == GWL_EXSTYLE) {
    old = static_cast<LONG>(w->exStyle);
    w->exStyle = static_cast<DWORD>(value);
  }
  return old;
}

void ClientToScreen(HWND hwnd, POINT* pt) {
  const windows::Window* w = Find(hwnd);
  if (!w || !pt) return;
  const RECT c = windows::ClientScreenRect(*w);
  pt->x = static_cast<INT>(pt->x + c.left);
  pt->y = static_cast<INT>(pt->y + c.top);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  const windows::Window* w = Find(hwnd);
  if (!w || !pt) return;
  const RECT c = windows::ClientScreenRect(*w);
  pt->x = static_cast<INT>(pt->x - c.left);
  pt->y = static_cast<INT>(pt->y - c.top);
}

// Right and bottom edges lie outside, so adjoining windows never both claim a point. Disabled
// windows are found as well.
HWND WindowFromPoint(POINT pt) {
  auto inside = [&](const RECT& r) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; };
  for (HWND top : windows::ZOrder()) {
    const windows::Window* w = Find(top);
    if (!w || !(w->style & WS_VISIBLE) || !inside(w->rect)) continue;
    // The deepest visible child under the point.
    HWND found = top;
    // Each pass goes one level deeper and the loop ends when no visible child holds the point.
    for (bool descended = true; descended;) {
      descended = false;
      const std::vector<HWND> kids = windows::Children(found);
      // Backwards, so that where siblings overlap the later one wins.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const windows::Window* c = Find(*it);
        if (c && (c->style & WS_VISIBLE) && inside(c->rect)) {
          found = *it;
          descended = true;
          break;
        }
      }
    }
    return found;
  }
  return 0;
}

}  // namespace win16
