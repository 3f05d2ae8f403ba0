// Window classes, windows and their tree, and the synchronous half of the
// message machinery (SendMessage, DispatchMessage, DefWindowProc).
#include "platform/user/windows.h"

#include <algorithm>
#include <map>

#include "platform/backend/backend.h"
#include "platform/kernel/ansi.h"
#include "platform/user/timers.h"

namespace win16 {
namespace windows {
namespace {

struct Class {
  std::string name;
  WNDCLASS wc{};
};

struct Table {
  std::vector<Class> classes;  // atom = index + 1
  std::map<HWND, Window> windows;
  HWND lastHandle = 0;
};

Table& table() {
  static Table t;
  return t;
}

const Class* FindClass(LPCSTR name) {
  if (!name) return nullptr;
  for (const Class& c : table().classes) {
    if (ansi::CompareNoCase(c.name.c_str(), name) == 0) return &c;
  }
  return nullptr;
}

// Handles are small numbers that are not reused at once, so a stale handle
// rarely names a new window.
HWND NewHandle() {
  Table& t = table();
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    t.lastHandle = static_cast<HWND>(t.lastHandle >= 0xFFFE ? 1 : t.lastHandle + 1);
    if (!t.windows.count(t.lastHandle)) return t.lastHandle;
  }
  return 0;
}

}  // namespace

Window* Find(HWND hwnd) {
  auto it = table().windows.find(hwnd);
  return it == table().windows.end() ? nullptr : &it->second;
}

bool IsSelfOrDescendant(HWND hwnd, HWND ancestor) {
  for (const Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (w->handle == ancestor) return true;
  }
  return false;
}

void Reset() { table() = Table{}; }

}  // namespace windows

using windows::Find;
using windows::Window;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || windows::FindClass(wc->lpszClassName)) return 0;
  auto& classes = windows::table().classes;
  if (classes.size() >= 0xBFFF) return 0;
  classes.push_back({wc->lpszClassName, *wc});
  return static_cast<ATOM>(classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  auto& classes = windows::table().classes;
  for (auto& c : classes) {
    if (!c.name.empty() && ansi::CompareNoCase(c.name.c_str(), className ? className : "") == 0) {
      c = {};  // keeps the other atoms stable
      return TRUE;
    }
  }
  return FALSE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y,
                    INT cx, INT cy, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param) {
  const windows::Class* cls = windows::FindClass(className);
  if (!cls) return 0;
  const bool child = (style & WS_CHILD) != 0;
  if (child && !Find(parent)) return 0;
  const HWND h = windows::NewHandle();
  if (!h) return 0;

  Window w;
  w.handle = h;
  w.proc = cls->wc.lpfnWndProc;
  w.classAtom = static_cast<ATOM>(cls - windows::table().classes.data() + 1);
  w.style = style;
  w.exStyle = exStyle;
  w.parent = child ? parent : 0;
  w.owner = child ? 0 : parent;
  w.instance = hInst;
  INT ox = 0, oy = 0;
  if (const Window* p = child ? Find(parent) : nullptr) {
    ox = p->rect.left;
    oy = p->rect.top;
  }
  w.rect = {static_cast<INT>(ox + x), static_cast<INT>(oy + y), static_cast<INT>(ox + x + cx),
            static_cast<INT>(oy + y + cy)};
  w.text = windowName ? windowName : "";
  windows::table().windows.emplace(h, std::move(w));

  CREATESTRUCT cs{param, hInst, menu, parent, cy, cx, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  return Find(h) ? h : 0;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT cx, INT cy,
                  HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, cx, cy, parent, menu, hInst, param);
}

BOOL DestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  // Owned pop-ups and children go with the window.
  std::vector<HWND> dependents;
  for (const auto& [h, w] : windows::table().windows) {
    if (w.parent == hwnd || w.owner == hwnd) dependents.push_back(h);
  }
  for (HWND d : dependents) DestroyWindow(d);
  if (!Find(hwnd)) return TRUE;  // a dependent's handler may have destroyed it
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  timers::KillAllFor(hwnd);
  windows::table().windows.erase(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const Window* w = Find(hwnd);
  if (!w || !w->proc) return 0;
  // The procedure may destroy the window: call through a copy of the pointer.
  const WNDPROC proc = w->proc;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto* proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), w->text.c_str(), static_cast<INT>(wParam));
      return lstrlen(reinterpret_cast<LPSTR>(lParam));
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    default:
      return 0;
  }
}

void GetClientRect(HWND hwnd, RECT* rect) {
  if (!rect) return;
  const Window* w = Find(hwnd);
  *rect = w ? RECT{0, 0, static_cast<INT>(w->rect.right - w->rect.left),
                   static_cast<INT>(w->rect.bottom - w->rect.top)}
            : RECT{0, 0, 0, 0};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
  if (!rect) return;
  const Window* w = Find(hwnd);
  *rect = w ? w->rect : RECT{0, 0, 0, 0};
}

LONG GetWindowLong(HWND hwnd, INT index) {
  const Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    default: return 0;
  }
}

WORD GetWindowWord(HWND hwnd, INT index) {
  const Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    default: return 0;
  }
}

INT GetSystemMetrics(INT index) {
  switch (index) {
    case SM_CXSCREEN: return backend::Current().ScreenWidth();
    case SM_CYSCREEN: return backend::Current().ScreenHeight();
    default: return 0;  // SM_PENWINDOWS among them: no pen extension here
  }
}

}  // namespace win16
