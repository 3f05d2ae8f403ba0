// Window classes, windows and their tree, and the synchronous half of the
// message machinery (SendMessage, DispatchMessage, DefWindowProc).
#include "platform/user/windows.h"

#include <algorithm>
#include <map>

#include "platform/backend/backend.h"
#include "platform/kernel/ansi.h"
#include "platform/kernel/procinst.h"
#include "platform/layer.h"
#include "platform/user/controls/controls.h"
#include "platform/user/focus.h"
#include "platform/user/icons.h"
#include "platform/user/input.h"
#include "platform/user/look.h"
#include "platform/user/menu.h"
#include "platform/user/paint.h"
#include "platform/user/timers.h"

namespace win16 {
namespace windows {
namespace {

// Keeps the window classes, the windows and their front-to-back order in the layer's one table,
// and answers the window calls from it. CreateWindowEx finds a class, puts a Window in the table
// and then sends WM_CREATE. Messages reach a window's procedure through SendMessage, and what the
// procedure passes on ends in DefWindowProc, which may send further messages or destroy the
// window. A handler can thus change the table in the middle of a call, so a handle is looked up
// again with Find after a message is sent, and no Window pointer is kept across it.
Table& table() { return layer().windows; }

// The pointer leads into the classes vector and holds only until a class is registered, since
// growth may move the entries. Slots blanked by UnregisterClass are skipped.
const Class* LookUpClass(LPCSTR name) {
  for (const Class& c : table().classes) {
    if (!c.name.empty() && ansi::CompareNoCase(c.name.c_str(), name) == 0) return &c;
  }
  return nullptr;
}

// The system's control classes are registered when first asked for.
const Class* FindClass(LPCSTR name) {
  if (!name) return nullptr;
  if (const Class* c = LookUpClass(name)) return c;
  if (table().systemClasses) return nullptr;
  // Set before the registration, not after: RegisterClass itself calls FindClass, which would
  // otherwise start the registration again without end.
  table().systemClasses = true;
  controls::RegisterSystemClasses();
  return LookUpClass(name);
}

// WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window takes the dialog frame here, not
// the thin border.
int FrameWidth(DWORD style) {
  if ((style & WS_DLGFRAME) || (style & WS_THICKFRAME)) return look::DialogFrame();
  if (style & WS_BORDER) return look::ThinBorder();
  return 0;
}

// Handles are small numbers that are not reused at once, so a stale handle
// rarely names a new window.
HWND NewHandle() {
  Table& t = table();
  // Handles run from 1 to 0xFFFE and then start again at 1, so 0 stays free to mean "no window".
  // The loop tries each number once; when all are taken the result is 0 and CreateWindowEx gives
  // up.
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    t.lastHandle = static_cast<HWND>(t.lastHandle >= 0xFFFE ? 1 : t.lastHandle + 1);
    if (!t.windows.count(t.lastHandle)) return t.lastHandle;
  }
  return 0;
}

}  // namespace

// The pointer stays good while other windows come and go, as the table is a std::map, but dies
// with its own window.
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

RECT ClientScreenRect(const Window& w) {
  // DS_MODALFRAME dialogs carry the platform's dialog frame.
  const DWORD style = w.style | ((w.style & DS_MODALFRAME) && !(w.style & WS_CHILD) ? WS_DLGFRAME : 0);
  // A child without WS_BORDER has no frame at all, whatever other frame bits its style holds, and
  // no child gets a caption. With a frame of 4 and a caption of 20, a top-level window at (100,
  // 100)-(300, 200) has its client area at (104, 124)-(296, 196).
  const int frame = (style & WS_CHILD) && !(style & WS_BORDER) ? 0 : FrameWidth(style);
  const int caption = (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD) ? look::CaptionHeight() : 0;
  RECT r{static_cast<INT>(w.rect.left + frame), static_cast<INT>(w.rect.top + frame + caption),
         static_cast<INT>(w.rect.right - frame), static_cast<INT>(w.rect.bottom - frame)};
  // A window smaller than its own frame gets an empty client area instead of one with a negative
  // width or height.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<const Window*> kids;
  for (const auto& [h, w] : table().windows) {
    // Top-level windows have parent 0, so a call with 0 would gather them all; it gives an empty
    // list instead.
    if (w.parent == parent && parent != 0) kids.push_back(&w);
  }
  // The map is ordered by handle, and handles wrap around, so creation order has to come from the
  // serial.
  std::sort(kids.begin(), kids.end(), [](const Window* a, const Window* b) { return a->serial < b->serial; });
  std::vector<HWND> out;
  for (const Window* w : kids) out.push_back(w->handle);
  return out;
}

const std::vector<HWND>& ZOrder() { return table().zorder; }

namespace {

// Owned by `owner`, directly or through other owned windows.
bool IsOwnedBy(const Window* w, HWND owner) {
  for (size_t depth = 0; w && w->owner && depth < 64; ++depth) {  // owners cannot loop, but stay safe
    // An owner may have been given as a child window; ownership is followed from the top-level
    // window around it, as only those stand in the z-order.
    const HWND o = TopLevelOf(w->owner);
    if (o == owner) return true;
    w = Find(o);
  }
  return false;
}

// A top-most window, or one owned by a top-most window, as the saver's
// password prompt is: it stays in front of every window that is not.
bool IsTopMost(const Window* w) {
  for (size_t depth = 0; w && depth < 64; ++depth) {
    if (w->exStyle & WS_EX_TOPMOST) return true;
    w = w->owner ? Find(TopLevelOf(w->owner)) : nullptr;
  }
  return false;
}

}  // namespace

// Three steps: take the window out, put it back at the front of its group (behind the top-most
// ones unless it is top-most too), then lift the windows it owns over it. With T top-most and D
// owned by A, raising A in T, X, D, A gives T, A, X, D after the second step and T, D, A, X at the
// end. A handle that is not in the list, such as a child's, changes nothing.
void BringToTop(HWND hwnd) {
  auto& z = table().zorder;
  auto it = std::find(z.begin(), z.end(), hwnd);
  if (it == z.end()) return;
  z.erase(it);
  auto pos = z.begin();
  if (!IsTopMost(Find(hwnd))) {
    while (pos != z.end() && IsTopMost(Find(*pos))) ++pos;
  }
  // Insert and erase invalidate iterators into the vector, so the position is taken anew from what
  // they return.
  pos = z.insert(pos, hwnd);
  // The windows it owns stay in front of it, in their own order.
  std::vector<HWND> owned;
  for (auto o = pos + 1; o != z.end();) {
    if (IsOwnedBy(Find(*o), hwnd)) {
      owned.push_back(*o);
      o = z.erase(o);
    } else {
      ++o;
    }
  }
  // The erasures above leave the old position unusable, hence the second search. Inserting at the
  // window's own place puts the owned ones directly before it, which is in front.
  pos = std::find(z.begin(), z.end(), hwnd);
  z.insert(pos, owned.begin(), owned.end());
}

HWND TopLevelOf(HWND hwnd) {
  const Window* w = Find(hwnd);
  while (w && w->parent) w = Find(w->parent);
  return w ? w->handle : 0;
}

bool IsShown(HWND hwnd) {
  for (const Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
  }
  // The loop also ends without a verdict for a handle that names no window; this makes the answer
  // false for it.
  return Find(hwnd) != nullptr;
}

bool IsEnabledChain(HWND hwnd) {
  for (const Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (w->style & WS_DISABLED) return false;
  }
  return Find(hwnd) != nullptr;
}

// A copy of the handles, so the caller may create or destroy windows while it walks the list, as
// long as it looks each one up again.
std::vector<HWND> All() {
  std::vector<HWND> out;
  for (const auto& [h, w] : table().windows) out.push_back(h);
  return out;
}

}  // namespace windows

using windows::Find;
using windows::Window;

ATOM RegisterClass(const WNDCLASS* wc) {
  // Names are compared without regard to case, so a second "Edit" after "EDIT" is refused.
  // FindClass also brings in the system's classes when the name is new, so they are registered
  // ahead of the program's first class.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || windows::FindClass(wc->lpszClassName)) return 0;
  auto& classes = windows::table().classes;
  if (classes.size() >= 0xBFFF) return 0;
  classes.push_back({wc->lpszClassName, *wc});
  // The atom is the index plus one, which keeps 0 for failure; DefWindowProc subtracts the one
  // again to reach the class.
  return static_cast<ATOM>(classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  auto& classes = windows::table().classes;
  for (auto& c : classes) {
    if (!c.name.empty() && ansi::CompareNoCase(c.name.c_str(), className ? className : "") == 0) {
      // Windows of the class keep their own copy of the procedure and go on receiving messages,
      // but their background brush and cursor are read from this slot and are null from here on.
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
  if (!child && !backend::Current().CanShowWindows()) return 0;  // before WM_CREATE: nothing of it ran
  const HWND h = windows::NewHandle();
  if (!h) return 0;

  Window w;
  w.handle = h;
  w.proc = cls->wc.lpfnWndProc;
  // The atom is worked out from the entry's place in the vector. It must be taken before WM_CREATE
  // is sent, as a handler that registers a class may move the entries.
  w.classAtom = static_cast<ATOM>(cls - windows::table().classes.data() + 1);
  w.style = style;
  w.exStyle = exStyle;
  w.parent = child ? parent : 0;
  // For a child the menu argument carries the control id; for a child the parent argument is its
  // parent, for any other window its owner.
  w.id = child ? static_cast<INT>(menu) : INT{0};
  w.owner = child ? 0 : parent;
  w.instance = hInst;
  INT ox = 0, oy = 0;
  // A child's position is given relative to its parent's client area, but rect holds screen
  // coordinates. A child at (10, 5) in a client area that starts at (104, 124) gets its corner at
  // (114, 129).
  if (const Window* p = child ? Find(parent) : nullptr) {
    const RECT client = windows::ClientScreenRect(*p);
    ox = client.left;
    oy = client.top;
  }
  w.rect = {static_cast<INT>(ox + x), static_cast<INT>(oy + y), static_cast<INT>(ox + x + cx),
            static_cast<INT>(oy + y + cy)};
  w.text = windowName ? windowName : "";
  w.serial = ++windows::table().serial;
  if (!child) w.surface = std::make_shared<gdi::Surface>(cx, cy);  // black, as a new window starts
  w.needsPaint = w.needsErase = w.needsFrame = true;
  // The window must be in the table before WM_CREATE goes out, or SendMessage would not find its
  // procedure.
  windows::table().windows.emplace(h, std::move(w));
  if (!child) {
    // BringToTop ignores a handle that is not in the list, so the window is added at the back
    // first and then moved to its place.
    windows::table().zorder.push_back(h);
    windows::BringToTop(h);
  }

  CREATESTRUCT cs{param, hInst, menu, parent, cy, cx, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  // The procedure refuses the window by returning -1. It is then taken down the ordinary way, so
  // it still receives WM_DESTROY and WM_NCDESTROY if it has not destroyed itself already.
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  // A top-level window that is visible from its creation becomes the active one.
  if (!child && (style & WS_VISIBLE) && Find(h)) {
    SetActiveWindow(h);
    input::Appeared(h);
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
  // The handles are collected first, because each DestroyWindow below erases from the map being
  // walked.
  for (const auto& [h, w] : windows::table().windows) {
    if (w.parent == hwnd || w.owner == hwnd) dependents.push_back(h);
  }
  for (HWND d : dependents) DestroyWindow(d);
  if (!Find(hwnd)) return TRUE;  // a dependent's handler may have destroyed it
  focus::OnDestroy(hwnd);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  // Timers go after the last message, so that one set by a handler of WM_DESTROY is removed as
  // well.
  timers::KillAllFor(hwnd);
  windows::table().windows.erase(hwnd);
  std::erase(windows::table().zorder, hwnd);
  menu::Forget(hwnd);
  focus::AfterDestroy(hwnd);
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
  // The timer's own procedure travels in lParam. It is called directly, without a lookup of the
  // window, so timers that belong to no window work too.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto* proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Switches the activation to the next (or previous) shown top-level window.
static void SwitchWindow(HWND from, bool previous) {
  std::vector<HWND> candidates;
  // The candidates are copied out before SetActiveWindow is called, since activation may reorder
  // the list. With A, B, C from front to back and the call coming from A, next gives B and
  // previous gives C; from B, next gives A.
  for (HWND h : windows::ZOrder()) {
    if (windows::IsShown(h) && windows::IsEnabledChain(h)) candidates.push_back(h);
  }
  if (candidates.size() < 2) return;
  const HWND top = windows::TopLevelOf(from);
  // The front window goes to the back; the previous one is the backmost.
  SetActiveWindow(previous ? candidates.back() : candidates[candidates[0] == top ? 1 : 0]);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The platform keeps the low four bits of the command for its own use, so they are masked
      // off before the comparison.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // Closing goes through WM_CLOSE and not straight to DestroyWindow, so the window's
          // procedure can ask the user or refuse.
          if (menu::CloseEnabled(hwnd)) SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
          SwitchWindow(hwnd, (wParam & 0xFFF0) == SC_PREVWINDOW);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // The key may arrive at a control with the focus, but Alt+F4 is meant for the whole window,
      // so the command goes to the top-level one.
      if (wParam == VK_F4) SendMessage(windows::TopLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair is run even though nothing is drawn, to take the paint request off the window.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      const HBRUSH brush = windows::table().classes[w->classAtom - 1].wc.hbrBackground;
      // Without a class brush the answer 0 says that the background was not erased.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(static_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_SETCURSOR: {
      const HCURSOR cursor = windows::table().classes[w->classAtom - 1].wc.hCursor;
      if (cursor) SetCursor(cursor);
      return 0;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (!w->parent) paint::InvalidateFrame(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), w->text.c_str(), static_cast<INT>(wParam));
      // Counts what was copied, which is less than the window's text when the buffer is short: at
      // most wParam - 1 characters fit before the closing zero.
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
  if (!w) {
    *rect = RECT{0, 0, 0, 0};
    return;
  }
  const RECT c = windows::ClientScreenRect(*w);
  *rect = RECT{0, 0, static_cast<INT>(c.right - c.left), static_cast<INT>(c.bottom - c.top)};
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
    // One index serves both relations: a child answers with its parent, a pop-up with its owner,
    // and a window with neither gives 0.
    case GWW_HWNDPARENT: return w->parent ? w->parent : w->owner;
    default: return 0;
  }
}

INT GetSystemMetrics(INT index) {
  switch (index) {
    case SM_CXSCREEN: return backend::Current().ScreenWidth();
    case SM_CYSCREEN: return backend::Current().ScreenHeight();
    // The look's measures follow the display's scale; the screen's are pixels.
    case SM_CYCAPTION: return static_cast<INT>(look::CaptionHeight());
    case SM_CXBORDER:
    case SM_CYBORDER: return static_cast<INT>(look::ThinBorder());
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return static_cast<INT>(look::DialogFrame());
    case SM_CXICON:
    case SM_CYICON: return static_cast<INT>(icons::ShownSize());
    case SM_PENWINDOWS: return static_cast<INT>(procinst::PenModule());
    default: return 0;
  }
}

}  // namespace win16
