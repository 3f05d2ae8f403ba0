// System menus. The layer shows no menus, so a system menu is its items'
// states: a greyed Close keeps SC_CLOSE from closing the window.
#include "platform/user/menu.h"

#include <map>

#include "platform/layer.h"
#include "platform/user/windows.h"

namespace win16 {
namespace menu {
namespace {

std::map<HWND, UINT>& closeFlags() { return layer().menu.closeFlags; }

}  // namespace

bool CloseEnabled(HWND hwnd) {
  const auto it = closeFlags().find(hwnd);
  return it == closeFlags().end() || (it->second & (MF_GRAYED | MF_DISABLED)) == 0;
}

void Forget(HWND hwnd) { closeFlags().erase(hwnd); }

}  // namespace menu

// A system menu's handle is its window's handle.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!windows::Find(hwnd)) return 0;
  if (revert) {
    menu::Forget(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  return hwnd;
}

BOOL EnableMenuItem(HMENU m, UINT item, UINT flags) {
  if (!windows::Find(m) || item != SC_CLOSE) return static_cast<BOOL>(-1);
  auto& all = menu::closeFlags();
  const auto it = all.find(m);
  const UINT old = it == all.end() ? MF_ENABLED : it->second;
  all[m] = flags & (MF_GRAYED | MF_DISABLED);
  return static_cast<BOOL>(old);
}

}  // namespace win16
