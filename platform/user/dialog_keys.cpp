// The dialog keyboard: Tab and Shift+Tab over tab stops, arrows within a
// group, Enter for the default button, Escape for Cancel, and mnemonics.
#include <cctype>
#include <string>
#include <vector>

#include "platform/kernel/ansi.h"
#include "platform/user/dialog.h"
#include "platform/user/windows.h"

namespace win16 {
namespace {

// A control that can take the focus: visible and enabled itself (the dialog
// may still be hidden while it is being made).
bool Usable(HWND h) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// The dialog's control that holds `hwnd` (it may be a child of a control).
HWND ControlOf(HWND hDlg, HWND hwnd) {
  for (const windows::Window* w = windows::Find(hwnd); w; w = windows::Find(w->parent)) {
    if (w->parent == hDlg) return w->handle;
  }
  return 0;
}

// The mnemonic of a control's text: the character after a single '&'.
char Mnemonic(HWND ctl) {
  char text[256];
  GetWindowText(ctl, text, sizeof text);
  for (const char* p = text; *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      ++p;
      continue;
    }
    return p[1];
  }
  return 0;
}

bool IsClass(HWND h, const char* name) {
  const LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
  if (std::string(name) == "STATIC") return (code & DLGC_STATIC) != 0;
  return (code & DLGC_BUTTON) != 0;
}

void Press(HWND button) {
  SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);
  SendMessage(button, WM_KEYUP, VK_SPACE, 0);
}

// A mnemonic moves to its control: a label hands on to the control after it,
// a button is pressed.
bool HandleMnemonic(HWND hDlg, char ch) {
  if (!ch) return false;
  const uint8_t want = ansi::ToUpper(static_cast<uint8_t>(ch));
  for (HWND c : windows::Children(hDlg)) {
    const char m = Mnemonic(c);
    if (!m || ansi::ToUpper(static_cast<uint8_t>(m)) != want || !Usable(c)) continue;
    if (IsClass(c, "STATIC")) {
      const std::vector<HWND> kids = windows::Children(hDlg);
      for (size_t i = 0; i < kids.size(); ++i) {
        if (kids[i] != c) continue;
        for (size_t j = i + 1; j < kids.size(); ++j) {
          if (Usable(kids[j]) && !IsClass(kids[j], "STATIC")) {
            SendMessage(hDlg, WM_NEXTDLGCTL, kids[j], TRUE);
            return true;
          }
        }
      }
      return true;
    }
    const LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      Press(c);
    } else {
      SendMessage(hDlg, WM_NEXTDLGCTL, c, TRUE);
      if (code & DLGC_BUTTON) Press(c);
    }
    return true;
  }
  return false;
}

void Command(HWND hDlg, INT id) {
  const HWND b = GetDlgItem(hDlg, id);
  if (b && !IsWindowEnabled(b)) return;  // a disabled button is not pressed
  SendMessage(hDlg, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(b, BN_CLICKED));
}

}  // namespace

HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous) {
  const std::vector<HWND> kids = windows::Children(hDlg);
  if (kids.empty()) return 0;
  const int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == ctl) at = i;
  if (at < 0) at = previous ? 0 : n - 1;  // so the first step lands on the first (or last) control
  for (int step = 1; step <= n; ++step) {
    const HWND h = kids[((at + (previous ? -step : step)) % n + n) % n];
    if (Usable(h) && (StyleOf(h) & WS_TABSTOP)) return h;
  }
  return ctl;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND ctl, BOOL previous) {
  const std::vector<HWND> kids = windows::Children(hDlg);
  const int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == ctl) at = i;
  if (at < 0) return ctl;
  // The group runs from the last control with WS_GROUP at or before this one
  // to the control before the next WS_GROUP.
  int first = at;
  while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
  int last = at + 1;
  while (last < n && !(StyleOf(kids[last]) & WS_GROUP)) ++last;
  const int size = last - first;
  for (int step = 1; step < size; ++step) {
    const int i = first + (((at - first) + (previous ? -step : step)) % size + size) % size;
    if (Usable(kids[i])) return kids[i];
  }
  return ctl;
}

BOOL IsDialogMessage(HWND hDlg, MSG* msg) {
  if (!msg || !windows::Find(hDlg) || !windows::IsSelfOrDescendant(msg->hwnd, hDlg)) return FALSE;
  const HWND focus = GetFocus();
  const HWND ctl = ControlOf(hDlg, focus);
  const LRESULT code = ctl ? SendMessage(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;

  switch (msg->message) {
    case WM_KEYDOWN:
      switch (msg->wParam) {
        case VK_TAB:
          if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
          SendMessage(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
          if (ctl) {
            const BOOL back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            const HWND next = GetNextDlgGroupItem(hDlg, ctl, back);
            if (next && next != ctl) SetFocus(next);
          }
          return TRUE;
        case VK_RETURN: {
          if (code & DLGC_WANTALLKEYS) break;
          // The focused push button, else the default button.
          const INT id = ctl && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                             ? GetDlgCtrlID(ctl)
                             : static_cast<INT>(LOWORD(static_cast<uint32_t>(SendMessage(hDlg, DM_GETDEFID, 0, 0))));
          Command(hDlg, id);
          return TRUE;
        }
        case VK_ESCAPE:
          if (code & DLGC_WANTALLKEYS) break;
          Command(hDlg, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    case WM_CHAR:
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      if (HandleMnemonic(hDlg, static_cast<char>(msg->wParam))) return TRUE;
      break;
    case WM_SYSCHAR:
      if (HandleMnemonic(hDlg, static_cast<char>(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

}  // namespace win16
