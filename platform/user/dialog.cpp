// The dialog manager: dialogs from templates, the default dialog procedure
// and the modal loop. Keyboard navigation lives in dialog_keys.cpp.
#include "platform/user/dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/gdi/objects.h"
#include "platform/layer.h"
#include "platform/seams.h"
#include "platform/user/look.h"
#include "platform/user/loop.h"
#include "platform/user/scale.h"
#include "platform/user/windows.h"

namespace win16 {
namespace dialog {
namespace {

constexpr char kDialogClass[] = "#32770";

State& state() { return layer().dialog; }
std::map<HWND, Dialog>& dialogs() { return state().dialogs; }

Dialog* Find(HWND hDlg) {
  auto it = dialogs().find(hDlg);
  return it == dialogs().end() ? nullptr : &it->second;
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE && state().creating) {
    dialogs()[hwnd].proc = state().creating;
    state().creating = nullptr;
  }
  if (msg == WM_NCDESTROY) {
    const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    if (Dialog* d = Find(hwnd); d && d->font) DeleteObject(d->font);
    dialogs().erase(hwnd);
    return r;
  }
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

// Registered on every use: the window table (and its classes) may have been
// reset since, and registering an existing class fails harmlessly.
void EnsureClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = DialogWndProc;
  wc.hCursor = 1;
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
}

// The dialog font as the template states it, at 96 dots per inch: its own
// face at its point size, or the system font.
std::optional<LOGFONT> DesignFont(const res::DialogResource& t) {
  LOGFONT lf{};
  if ((t.style & DS_SETFONT) && t.fontName && *t.fontName) {
    lf.lfHeight = static_cast<INT>(-MulDiv(static_cast<INT>(t.pointSize), 96, 72));
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.fontName);
    return lf;
  }
  return std::nullopt;
}

// The font the dialog draws with: the design font with its pixel size at the
// display's scale (rounded down), rendered at that size. A template without a font keeps
// the system font, scaled in the same way when the scale is not 1.
HFONT MakeFont(const res::DialogResource& t, double factor) {
  std::optional<LOGFONT> lf = DesignFont(t);
  if (!lf) {
    if (factor == 1) return 0;
    const gdi::objects::FontObject* sys = gdi::objects::FindFont(gdi::objects::Stock(SYSTEM_FONT));
    if (!sys) return 0;
    lf = sys->lf;
  }
  lf->lfHeight = static_cast<INT>(scale::FontPx(lf->lfHeight, factor));
  return CreateFontIndirect(&*lf);
}

// The base units of the design font: its average character width and its
// height at 96 dots per inch. At other scales the units are these times the
// scale, so the dialog is the same dialog, larger; the font's own metrics at
// the larger size would move every control by its hinting.
POINT MeasureBase(HWND hwnd, const res::DialogResource& t) {
  const std::optional<LOGFONT> lf = DesignFont(t);
  const HFONT font = lf ? CreateFontIndirect(&*lf) : 0;
  const HDC dc = GetDC(hwnd);
  const HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (font) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  if (font) DeleteObject(font);
  POINT p{tm.tmAveCharWidth, tm.tmHeight};
  if (p.x <= 0) p.x = 6;
  if (p.y <= 0) p.y = 13;
  return p;
}

// Dialog units to pixels: a quarter of the average character width, an
// eighth of its height, at the scale, rounded once.
int ToPixels(int units, int base, int div, double factor) {
  return static_cast<int>(std::lround(units * static_cast<double>(base) * factor / div));
}
INT Px(const Dialog& d, int units) { return static_cast<INT>(ToPixels(units, d.base.x, 4, d.scale)); }
INT Py(const Dialog& d, int units) { return static_cast<INT>(ToPixels(units, d.base.y, 8, d.scale)); }

// The window size that gives a client area of cx by cy for this style.
void FrameFor(DWORD style, INT* cx, INT* cy) {
  windows::Window probe;
  probe.style = style;
  probe.rect = {0, 0, 1000, 1000};
  const RECT c = windows::ClientScreenRect(probe);
  *cx = static_cast<INT>(*cx + (1000 - (c.right - c.left)));
  *cy = static_cast<INT>(*cy + (1000 - (c.bottom - c.top)));
}

HWND Create(HINSTANCE hInst, const res::DialogResource& t, HWND owner, DLGPROC proc, LPARAM param) {
  EnsureClass();
  const DWORD style = t.style & ~WS_VISIBLE;
  state().creating = proc;
  HWND dlg = CreateWindowEx(t.exStyle, kDialogClass, t.caption ? t.caption : "", style, 0, 0, 10, 10, owner, 0, hInst,
                            nullptr);
  state().creating = nullptr;
  if (!dlg) return 0;
  Dialog& d = dialogs()[dlg];
  d.scale = scale::DisplayScale();
  d.font = MakeFont(t, d.scale);
  d.base = MeasureBase(dlg, t);

  // The template's place is relative to the owner's client area.
  INT cx = Px(d, t.cx), cy = Py(d, t.cy);
  FrameFor(style, &cx, &cy);
  POINT at{Px(d, t.x), Py(d, t.y)};
  if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
  MoveWindow(dlg, at.x, at.y, cx, cy, FALSE);

  for (uint16_t i = 0; i < t.itemCount; ++i) {
    const res::DialogItem& it = t.items[i];
    const bool icon = std::strcmp(it.className, "STATIC") == 0 && (it.style & 0x0F) == SS_ICON;
    const HWND ctl = CreateWindowEx(0, it.className, icon ? "" : it.text, it.style, Px(d, it.x), Py(d, it.y),
                                    Px(d, it.cx), Py(d, it.cy), dlg, static_cast<HMENU>(it.id), hInst, nullptr);
    if (!ctl) continue;
    if (d.font) SendMessage(ctl, WM_SETFONT, d.font, FALSE);
    if (icon && it.text && *it.text) {
      const char* name = it.text;
      const HICON h = name[0] == '#' ? LoadIcon(hInst, MAKEINTRESOURCE(static_cast<WORD>(std::atoi(name + 1))))
                                     : LoadIcon(hInst, name);
      if (h) SendMessage(ctl, STM_SETICON, h, 0);
    }
    if (std::strcmp(it.className, "BUTTON") == 0 && (it.style & 0x0F) == BS_DEFPUSHBUTTON)
      d.defId = static_cast<WORD>(it.id);
  }

  const HWND first = GetNextDlgTabItem(dlg, 0, FALSE);
  if (SendMessage(dlg, WM_INITDIALOG, first, param) && Find(dlg) && first) {
    // The first tab stop takes the focus with its text selected, so typing replaces it.
    SetFocus(first);
    if (SendMessage(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(first, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  if (Find(dlg) && GetFocus() && windows::IsSelfOrDescendant(GetFocus(), dlg)) dialogs()[dlg].savedFocus = GetFocus();
  return Find(dlg) ? dlg : 0;
}

// The keys of a message for a modeless dialog, the way a modal dialog's
// loop handles its own dialog's.
bool ModelessDialogMessage(MSG* msg) {
  if (!msg || !msg->hwnd || !windows::Find(msg->hwnd)) return false;
  const HWND top = windows::TopLevelOf(msg->hwnd);
  const Dialog* d = Find(top);
  return d && d->modeless && IsDialogMessage(top, msg);
}

}  // namespace

HWND CreateModeless(HINSTANCE hInst, const res::DialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  const HWND dlg = Create(hInst, tmpl, owner, proc, param);
  if (!dlg) return 0;
  Find(dlg)->modeless = true;
  if (tmpl.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

INT BoxIndirect(HINSTANCE hInst, const res::DialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  const HWND dlg = Create(hInst, tmpl, owner, proc, param);
  if (!dlg) return -1;
  const BOOL ownerWasEnabled = owner ? !EnableWindow(owner, FALSE) : FALSE;
  if (Find(dlg) && !Find(dlg)->ended) {
    // A modal dialog is shown even when its template keeps it hidden.
    if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
    else SetActiveWindow(dlg);
  }
  while (Find(dlg) && !Find(dlg)->ended) {
    MSG msg;
    loop::NextMessage(&msg, 0, 0, 0, true, -1);
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<INT>(msg.wParam));  // for the loop outside
      break;
    }
    if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessage(dlg, &msg) && !ModelessDialogMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  const INT result = Find(dlg) ? Find(dlg)->result : 0;
  // The owner takes the activation back before the dialog goes.
  if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
  if (owner && windows::Find(owner)) SetActiveWindow(owner);
  DestroyWindow(dlg);
  return result;
}

HFONT FontOf(HWND hDlg) {
  const Dialog* d = Find(hDlg);
  return d ? d->font : 0;
}

POINT BaseUnits(HWND hDlg) {
  const Dialog* d = Find(hDlg);
  return d ? d->base : POINT{6, 13};
}

int UnitsToPixelsX(HWND hDlg, int units) {
  const Dialog* d = Find(hDlg);
  return d ? Px(*d, units) : ToPixels(units, 6, 4, scale::DisplayScale());
}

int UnitsToPixelsY(HWND hDlg, int units) {
  const Dialog* d = Find(hDlg);
  return d ? Py(*d, units) : ToPixels(units, 13, 8, scale::DisplayScale());
}

}  // namespace dialog

INT DialogBox(HINSTANCE hInst, LPCSTR templateName, HWND owner, DLGPROC proc) {
  const auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(templateName));
  const res::DialogResource* t = reinterpret_cast<uintptr_t>(templateName) <= 0xFFFF ? res::FindDialog(id) : nullptr;
  if (!t || seams::Fails(seams::Call::DialogBox, id)) return -1;
  return dialog::BoxIndirect(hInst, *t, owner, proc, 0);
}

void EndDialog(HWND hDlg, INT result) {
  dialog::Dialog* d = dialog::Find(hDlg);
  if (!d) return;
  d->ended = true;
  d->result = result;
  // Wakes the dialog's loop, which ends once it sees the flag.
  PostMessage(hDlg, WM_NULL, 0, 0);
}

// Default button changes repaint both buttons in their new style.
static void SetDefault(HWND hDlg, WORD id) {
  dialog::Dialog* d = dialog::Find(hDlg);
  if (!d) return;
  auto restyle = [&](WORD which, UINT style) {
    const HWND b = GetDlgItem(hDlg, which);
    if (b && (SendMessage(b, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
      SendMessage(b, BM_SETSTYLE, style, TRUE);
  };
  if (d->defId != id) restyle(d->defId, BS_PUSHBUTTON);
  d->defId = id;
  restyle(id, BS_DEFPUSHBUTTON);
}

static void FocusControl(HWND hDlg, HWND ctl) {
  if (!ctl) return;
  SetFocus(ctl);
  if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  if (dialog::Dialog* d = dialog::Find(hDlg)) d->savedFocus = ctl;
}

LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  dialog::Dialog* d = dialog::Find(hDlg);
  if (d && d->proc) {
    const BOOL handled = d->proc(hDlg, msg, wParam, lParam);
    if (handled) return handled;
    d = dialog::Find(hDlg);  // the procedure may have ended or destroyed it
  }
  switch (msg) {
    case WM_CLOSE:
      PostMessage(hDlg, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hDlg, IDCANCEL), 0));
      return 0;
    case DM_GETDEFID:
      return d ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      SetDefault(hDlg, wParam);
      return TRUE;
    case WM_NEXTDLGCTL: {
      const HWND target = LOWORD(static_cast<uint32_t>(lParam)) ? static_cast<HWND>(wParam)
                                                                : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
      FocusControl(hDlg, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (GetFocus() && windows::IsSelfOrDescendant(GetFocus(), hDlg)) d->savedFocus = GetFocus();
      } else {
        const HWND back = windows::Find(d->savedFocus) ? d->savedFocus : GetNextDlgTabItem(hDlg, 0, FALSE);
        if (back) SetFocus(back);
      }
      return 0;
    case WM_SETFOCUS:
      if (d && windows::Find(d->savedFocus)) SetFocus(d->savedFocus);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hDlg, &r);
      const HBRUSH face = CreateSolidBrush(look::kWindow);
      FillRect(static_cast<HDC>(wParam), &r, face);
      DeleteObject(face);
      return TRUE;
    }
    default:
      break;
  }
  return DefWindowProc(hDlg, msg, wParam, lParam);
}

HWND GetDlgItem(HWND hDlg, INT id) {
  for (HWND c : windows::Children(hDlg)) {
    if (GetDlgCtrlID(c) == id) return c;
  }
  return 0;
}

INT GetDlgCtrlID(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  return w && w->parent ? w->id : INT{0};
}

void SetDlgItemText(HWND hDlg, INT id, LPCSTR text) { SetWindowText(GetDlgItem(hDlg, id), text); }

INT GetDlgItemText(HWND hDlg, INT id, LPSTR buf, INT cbBuf) { return GetWindowText(GetDlgItem(hDlg, id), buf, cbBuf); }

void SetDlgItemInt(HWND hDlg, INT id, UINT value, BOOL isSigned) {
  char text[8];
  if (isSigned) wsprintf(text, "%d", static_cast<INT>(value));
  else wsprintf(text, "%u", value);
  SetDlgItemText(hDlg, id, text);
}

UINT GetDlgItemInt(HWND hDlg, INT id, BOOL* translated, BOOL isSigned) {
  char text[64];
  GetDlgItemText(hDlg, id, text, sizeof text);
  if (translated) *translated = FALSE;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<uint32_t>(*p - '0');
    if (v > 65535) return 0;
  }
  while (*p == ' ') ++p;
  if (*p != '\0') return 0;
  if (isSigned && v > (negative ? 32768u : 32767u)) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(negative ? 0u - v : v);
}

LRESULT SendDlgItemMessage(HWND hDlg, INT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(hDlg, id), msg, wParam, lParam);
}

void CheckDlgButton(HWND hDlg, INT id, UINT check) { SendDlgItemMessage(hDlg, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND hDlg, INT id) {
  return static_cast<UINT>(SendDlgItemMessage(hDlg, id, BM_GETCHECK, 0, 0));
}

}  // namespace win16
