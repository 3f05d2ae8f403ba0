// Input: keys go to the focus window (the active window when none has the
// focus), the mouse to the capture window or the window under the pointer.
// Disabled windows get no input, so a modal dialog's owner stays quiet.
#include "platform/user/input.h"

#include <array>
#include <deque>

#include "platform/backend/backend.h"
#include "platform/layer.h"
#include "platform/user/clock.h"
#include "platform/user/loop.h"
#include "platform/user/nonclient.h"
#include "platform/user/windows.h"

namespace win16 {
namespace input {
namespace {

State& state() { return layer().input; }

bool AltDown() { return state().down[VK_MENU]; }

WORD MouseKeys() {
  const State& s = state();
  WORD k = 0;
  if (s.down[VK_LBUTTON]) k |= MK_LBUTTON;
  if (s.down[VK_RBUTTON]) k |= MK_RBUTTON;
  if (s.down[VK_MBUTTON]) k |= MK_MBUTTON;
  if (s.down[VK_SHIFT]) k |= MK_SHIFT;
  if (s.down[VK_CONTROL]) k |= MK_CONTROL;
  return k;
}

void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt) {
  state().pending.push_back(MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(clock::NowMs()), pt});
}

void Key(const backend::InputEvent& e) {
  State& s = state();
  const bool downEvent = e.kind == backend::InputEvent::Kind::KeyDown;
  const WORD vk = static_cast<WORD>(e.vk & 0xFF);
  s.down[vk] = downEvent;
  if (downEvent) s.chars[vk] = e.ch;
  // Window switching and the task list are the system's keys: the active
  // window gets the command, not the keys.
  if (downEvent && (vk == VK_TAB || vk == VK_ESCAPE) && (AltDown() || (vk == VK_ESCAPE && s.down[VK_CONTROL]))) {
    const WPARAM cmd = !AltDown() ? SC_TASKLIST : s.down[VK_SHIFT] ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (const HWND active = GetActiveWindow()) Queue(active, WM_SYSCOMMAND, cmd, 0, backend::Current().CursorPos());
    return;
  }
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return;
  const bool sys = AltDown() || vk == VK_MENU;
  const UINT msg = downEvent ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // lParam: repeat count 1; bit 29 says Alt is held; bit 31 a release.
  uint32_t lp = 1;
  if (AltDown()) lp |= 1u << 29;
  if (!downEvent) lp |= 3u << 30;
  Queue(target, msg, vk, static_cast<LPARAM>(lp), backend::Current().CursorPos());
}

void Mouse(const backend::InputEvent& e) {
  State& s = state();
  using Kind = backend::InputEvent::Kind;
  static constexpr WORD kButtonKeys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  const int b = e.button < 0 || e.button > 2 ? 0 : e.button;
  if (e.kind == Kind::MouseMove) backend::Current().SetCursorPos(e.x, e.y);
  const POINT pt = backend::Current().CursorPos();
  if (e.kind == Kind::ButtonDown) s.down[kButtonKeys[b]] = true;
  if (e.kind == Kind::ButtonUp) s.down[kButtonKeys[b]] = false;

  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(pt);
  if (!target || !windows::IsEnabledChain(target)) return;

  if (e.kind == Kind::ButtonDown && !GetCapture()) {
    const HWND top = windows::TopLevelOf(target);
    if (top != GetActiveWindow()) SetActiveWindow(top);
    if (b == 0 && nonclient::HandleClick(top, pt)) return;
  }
  POINT client = pt;
  ScreenToClient(target, &client);
  const LPARAM lp = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
  const UINT msg = e.kind == Kind::MouseMove ? WM_MOUSEMOVE : e.kind == Kind::ButtonDown ? kDown[b] : kUp[b];
  Queue(target, WM_SETCURSOR, target, 0, pt);
  Queue(target, msg, MouseKeys(), lp, pt);
}

// A close asked of a window is its system command; the keyboard leaving all
// our windows deactivates the active one, as losing it to another program does.
void Request(const backend::WindowRequest& r) {
  const POINT pt = backend::Current().CursorPos();
  if (r.kind == backend::WindowRequest::Kind::Close) {
    if (windows::Find(r.hwnd)) Queue(windows::TopLevelOf(r.hwnd), WM_SYSCOMMAND, SC_CLOSE, 0, pt);
    return;
  }
  // The window that showed it is gone: nothing is left to refuse the close to.
  if (r.kind == backend::WindowRequest::Kind::End) {
    if (windows::Find(r.hwnd)) Queue(windows::TopLevelOf(r.hwnd), WM_CLOSE, 0, 0, pt);
    return;
  }
  // The screen changed size under the window that covered it: the window
  // follows, in its place, as the system resizes a window (WM_SIZE).
  if (r.kind == backend::WindowRequest::Kind::Resize) {
    if (!windows::Find(r.hwnd)) return;
    const HWND top = windows::TopLevelOf(r.hwnd);
    RECT at;
    GetWindowRect(top, &at);
    MoveWindow(top, at.left, at.top, backend::Current().ScreenWidth(), backend::Current().ScreenHeight(), TRUE);
    return;
  }
  const HWND active = GetActiveWindow();
  if (!active) return;
  Queue(active, WM_NCACTIVATE, FALSE, 0, pt);
  Queue(active, WM_ACTIVATE, WA_INACTIVE, 0, pt);
  Queue(active, WM_ACTIVATEAPP, FALSE, 0, pt);
}

void Convert(const backend::InputEvent& e) {
  using Kind = backend::InputEvent::Kind;
  if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) Key(e);
  else Mouse(e);
}

}  // namespace

void Appeared(HWND hwnd) {
  // As a move would: the window under the pointer sets its cursor now, not
  // when the pointer first moves.
  const POINT pt = backend::Current().CursorPos();
  const HWND target = GetCapture() ? GetCapture() : WindowFromPoint(pt);
  if (!target || !windows::IsSelfOrDescendant(target, hwnd) || !windows::IsEnabledChain(target)) return;
  Queue(target, WM_SETCURSOR, target, 0, pt);
}

bool Take(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
  State& s = state();
  backend::InputEvent e;
  // Input is converted only when asked for, so each event goes to the window
  // that has the focus at the moment it is taken.
  backend::WindowRequest r;
  while (backend::Current().NextWindowRequest(&r)) Request(r);
  while (s.pending.empty() && backend::Current().NextInput(&e)) Convert(e);
  for (auto it = s.pending.begin(); it != s.pending.end(); ++it) {
    if (hwnd != 0 && !windows::IsSelfOrDescendant(it->hwnd, hwnd)) continue;
    if (!loop::InRange(it->message, first, last)) continue;
    *out = *it;
    if (remove) s.pending.erase(it);
    return true;
  }
  return false;
}

}  // namespace input

INT GetKeyState(INT vk) {
  return input::state().down[static_cast<uint8_t>(vk)] ? static_cast<INT>(-128) : INT{0};
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const char ch = input::state().chars[msg->wParam & 0xFF];
  if (ch == 0) return FALSE;
  PostMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(static_cast<uint8_t>(ch)),
              msg->lParam);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = input::state().cursor;
  input::state().cursor = cursor;
  // No cursor shape means no cursor at all.
  backend::Current().ShowCursor(cursor != 0 && input::state().cursorShowCount >= 0);
  return old;
}

INT ShowCursor(BOOL show) {
  INT& n = input::state().cursorShowCount;
  n = static_cast<INT>(n + (show ? 1 : -1));
  backend::Current().ShowCursor(n >= 0 && input::state().cursor != 0);
  return n;
}

void GetCursorPos(POINT* pt) {
  if (pt) *pt = backend::Current().CursorPos();
}

void SetCursorPos(INT x, INT y) {
  backend::Current().SetCursorPos(x, y);
  // The platform reports a moved pointer like any other movement.
  const POINT p = backend::Current().CursorPos();
  backend::InputEvent e;
  e.kind = backend::InputEvent::Kind::MouseMove;
  e.x = p.x;
  e.y = p.y;
  input::Convert(e);
}

}  // namespace win16
