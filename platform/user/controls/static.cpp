// STATIC: text (word-wrapped, '&' marks the mnemonic), icons, and plain
// rectangles and frames. Statics take no input.
#include <map>
#include <string>

#include "platform/user/controls/common.h"
#include "platform/layer.h"
#include "platform/user/controls/controls.h"
#include "platform/user/icons.h"
#include "platform/user/look.h"

namespace win16::controls {
namespace {

// Keeps a font and an icon for each static control and paints the control from them and its window
// style. StaticProc is the entry: WM_CREATE sets up the window's record, other messages read or
// change it, and WM_NCDESTROY drops it. The low four bits of the style choose what Paint draws and
// are read from the window each time, so they are not stored in the record. Changes ask for a
// repaint through Redraw, and the drawing itself waits for WM_PAINT.
constexpr UINT kTypeMask = 0x0F;

// Indexing this map with a window that has no record adds one with no font and no icon, so
// handlers need no check for a missing entry.
std::map<HWND, Static>& Statics() { return layer().controls.statics; }

UINT TypeOf(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE)) & kTypeMask; }

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// An icon control is as big as its icon as shown, whatever size it was made with.
void FitToIcon(HWND hwnd, HICON icon) {
  const icons::Image* image = icons::Shown(icon);
  if (!image) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  // The window rectangle is in screen coordinates but MoveWindow wants a child's place in its
  // parent's client area. With that area at (100, 50), a control at (110, 70) is passed on as (10,
  // 20) and stays put.
  POINT at{r.left, r.top};
  if (const HWND parent = GetParent(hwnd)) ScreenToClient(parent, &at);
  if (r.right - r.left != image->width || r.bottom - r.top != image->height) {
    MoveWindow(hwnd, at.x, at.y, static_cast<INT>(image->width), static_cast<INT>(image->height), TRUE);
  }
}

HICON SetIcon(HWND hwnd, HICON icon) {
  Static& s = Statics()[hwnd];
  const HICON old = s.icon;
  s.icon = icon;
  FitToIcon(hwnd, icon);
  // Needed even after FitToIcon, which does nothing when the new icon has the same size as the
  // control.
  Redraw(hwnd);
  return old;
}

UINT TextFormat(UINT type, DWORD style) {
  UINT format = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    // Assigns instead of adding, so this type also loses DT_EXPANDTABS.
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

void Paint(HWND hwnd, const Static& s) {
  PAINTSTRUCT ps;
  const HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  switch (const UINT type = style & kTypeMask) {
    case SS_ICON:
      Fill(hdc, rc, look::kWindow);
      if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
      break;
    case SS_BLACKRECT: Fill(hdc, rc, look::kFrame); break;
    case SS_GRAYRECT: Fill(hdc, rc, look::kButtonShadow); break;
    case SS_WHITERECT: Fill(hdc, rc, look::kButtonHighlight); break;
    case SS_BLACKFRAME: Frame(hdc, rc, look::kFrame, look::Line()); break;
    case SS_GRAYFRAME: Frame(hdc, rc, look::kButtonShadow, look::Line()); break;
    case SS_WHITEFRAME: Frame(hdc, rc, look::kButtonHighlight, look::Line()); break;
    default: {
      Fill(hdc, rc, look::kWindow);
      char buf[1024];
      // Text that does not fit in the buffer is cut off in the drawing; a result of 0 or less
      // draws as empty text.
      const INT n = GetWindowText(hwnd, buf, sizeof buf);
      const HGDIOBJ oldFont = SelectObject(hdc, FontOrDefault(s.font));
      Text(hdc, std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0), rc, TextFormat(type, style),
           IsWindowEnabled(hwnd) ? look::kWindowText : look::kGrayText);
      SelectObject(hdc, oldFont);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      Statics()[hwnd] = Static{};
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // An icon control's title names its icon in the creating module.
      if (TypeOf(hwnd) == SS_ICON && cs && cs->lpszName && cs->lpszName[0]) {
        if (const HICON icon = LoadIcon(cs->hInstance, cs->lpszName)) SetIcon(hwnd, icon);
      }
      return 0;
    }
    case WM_NCDESTROY:
      Statics().erase(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
      return SetIcon(hwnd, static_cast<HICON>(wParam));
    case STM_GETICON:
      return Statics()[hwnd].icon;
    case WM_SETFONT:
      Statics()[hwnd].font = static_cast<HFONT>(wParam);
      // The low word of lParam says whether to repaint now; the dialog manager passes FALSE while
      // it is still building the dialog.
      if (LOWORD(static_cast<uint32_t>(lParam))) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return Statics()[hwnd].font;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    // The text colour depends on the enabled state, so a change must repaint.
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers everything a static shows
    case WM_PAINT:
      Paint(hwnd, Statics()[hwnd]);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win16::controls
