// The caption and frame: a navy caption with white text for the active
// window, a system-menu box at its left, and the dialog frame around it,
// all at the display's scale.
#include "platform/user/nonclient.h"

#include "platform/user/look.h"
#include "platform/user/menu.h"
#include "platform/user/windows.h"

namespace win16::nonclient {
namespace {

// The right and bottom edges are exclusive, so neighbouring fills can share a coordinate without
// overlapping.
void Fill(HDC dc, INT l, INT t, INT r, INT b, COLORREF colour) {
  const RECT rc{l, t, r, b};
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// A frame `width` pixels wide just inside `rc`.
void Frame(HDC dc, const RECT& rc, INT width, COLORREF colour) {
  // The strips run the full width and height, so the corners are filled twice, in the same colour.
  Fill(dc, rc.left, rc.top, rc.right, static_cast<INT>(rc.top + width), colour);
  Fill(dc, rc.left, static_cast<INT>(rc.bottom - width), rc.right, rc.bottom, colour);
  Fill(dc, rc.left, rc.top, static_cast<INT>(rc.left + width), rc.bottom, colour);
  Fill(dc, static_cast<INT>(rc.right - width), rc.top, rc.right, rc.bottom, colour);
}

// The caption bar in window coordinates.
RECT CaptionRect(const windows::Window& w) {
  // The bar sits directly on top of the client area, so it is found from there and not from the
  // frame's width. With the window's corner at (100, 50), the client's at (104, 74) and a caption
  // 20 high, it starts at (4, 4) and ends at y 24.
  const RECT client = windows::ClientScreenRect(w);
  return RECT{static_cast<INT>(client.left - w.rect.left), static_cast<INT>(client.top - w.rect.top - look::CaptionHeight()),
              static_cast<INT>(client.right - w.rect.left), static_cast<INT>(client.top - w.rect.top)};
}

// WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a window
// with just a border has no caption.
bool HasCaption(const windows::Window& w) { return !w.parent && (w.style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

RECT SystemBox(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  // The empty rectangle holds no point, so HandleClick's test against it fails everywhere.
  if (!w || !HasCaption(*w) || !(w->style & WS_SYSMENU)) return RECT{0, 0, 0, 0};
  const RECT cap = CaptionRect(*w);
  return RECT{static_cast<INT>(w->rect.left + cap.left), static_cast<INT>(w->rect.top + cap.top),
              static_cast<INT>(w->rect.left + cap.left + look::CaptionHeight()),
              static_cast<INT>(w->rect.top + cap.bottom)};
}

void Draw(HWND hwnd) {
  const windows::Window* w = windows::Find(hwnd);
  if (!w) return;
  const RECT client = windows::ClientScreenRect(*w);
  const RECT whole{0, 0, static_cast<INT>(w->rect.right - w->rect.left), static_cast<INT>(w->rect.bottom - w->rect.top)};
  // Taken from the left side, since the top also holds the caption.
  const INT frame = static_cast<INT>(client.left - w->rect.left);
  if (frame <= 0 && !HasCaption(*w)) return;
  const bool active = GetActiveWindow() == hwnd;
  const HDC dc = GetWindowDC(hwnd);
  const INT line = static_cast<INT>(look::Line());
  if (frame >= look::DialogFrame()) {
    // Black outside and in, the caption's colour between.
    Frame(dc, whole, line, look::kFrame);
    // With a line of 1 and a frame of 4, the outer black is pixel 0, the colour pixels 1 and 2,
    // and the inner black pixel 3, next to the client area.
    const RECT inner{line, line, static_cast<INT>(whole.right - line), static_cast<INT>(whole.bottom - line)};
    Frame(dc, inner, static_cast<INT>(frame - 2 * line), active ? look::kCaption : look::kButtonFace);
    const RECT edge{static_cast<INT>(frame - line), static_cast<INT>(frame - line),
                    static_cast<INT>(whole.right - frame + line), static_cast<INT>(whole.bottom - frame + line)};
    Frame(dc, edge, line, look::kFrame);
  } else if (frame > 0) {
    Frame(dc, whole, frame, look::kFrame);
  }
  if (HasCaption(*w)) {
    const RECT cap = CaptionRect(*w);
    Fill(dc, cap.left, cap.top, cap.right, cap.bottom, active ? look::kCaption : look::kInactiveCaption);
    // This rule takes the caption's lowest line, so the box's grey and the title stop above it.
    Fill(dc, cap.left, static_cast<INT>(cap.bottom - line), cap.right, cap.bottom, look::kFrame);
    INT textLeft = cap.left;
    if (w->style & WS_SYSMENU) {
      // The system-menu box: a grey square with a bar, greyed with Close.
      const INT s = static_cast<INT>(look::CaptionHeight());
      const auto px = [](int at96) { return static_cast<INT>(scale::Px(at96)); };
      Fill(dc, cap.left, cap.top, static_cast<INT>(cap.left + s - line), static_cast<INT>(cap.bottom - line),
           look::kButtonFace);
      Fill(dc, static_cast<INT>(cap.left + s - line), cap.top, static_cast<INT>(cap.left + s), cap.bottom, look::kFrame);
      // Read at each draw, so a change made by EnableMenuItem shows when the frame is next drawn.
      const COLORREF bar = menu::CloseEnabled(hwnd) ? look::kWindow : look::kButtonShadow;
      // A bar three rules high in the middle, a black rule round a light one.
      const INT barTop = static_cast<INT>(cap.top + px(8));
      Fill(dc, static_cast<INT>(cap.left + px(4)), barTop, static_cast<INT>(cap.left + s - px(5)),
           static_cast<INT>(barTop + 3 * line), look::kFrame);
      Fill(dc, static_cast<INT>(cap.left + px(4) + line), static_cast<INT>(barTop + line),
           static_cast<INT>(cap.left + s - px(5) - line), static_cast<INT>(barTop + 2 * line), bar);
      textLeft = static_cast<INT>(cap.left + s);
    }
    RECT text{textLeft, cap.top, cap.right, static_cast<INT>(cap.bottom - line)};
    LOGFONT lf{};
    lf.lfHeight = static_cast<INT>(scale::FontPx(-11));
    lf.lfWeight = FW_BOLD;
    lstrcpy(lf.lfFaceName, "MS Sans Serif");
    const HFONT font = CreateFontIndirect(&lf);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, active ? look::kCaptionText : look::kInactiveCaptionText);
    DrawText(dc, w->text.c_str(), static_cast<INT>(w->text.size()), &text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(hwnd, dc);
}

// Returns true for any point outside the client area, even where the click does nothing. Whether
// the point lies on the window is not checked, so the caller must have matched it to `hwnd` first.
bool HandleClick(HWND hwnd, POINT pt) {
  const windows::Window* w = windows::Find(hwnd);
  if (!w) return false;
  const RECT client = windows::ClientScreenRect(*w);
  const bool inClient = pt.x >= client.left && pt.x < client.right && pt.y >= client.top && pt.y < client.bottom;
  if (inClient) return false;
  const RECT box = SystemBox(hwnd);
  // The request is posted, so it is handled later from the message loop and not inside this call.
  // Whether Close is greyed is not looked at here.
  if (pt.x >= box.left && pt.x < box.right && pt.y >= box.top && pt.y < box.bottom)
    PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

}  // namespace win16::nonclient
