// MessageBox: a modal dialog made from a template built here. The template
// only lists the controls; their places follow from the message measured in
// the dialog's own font once the dialog exists (WM_INITDIALOG). Every box is
// recorded before it runs, for the tests.
#include "platform/seams.h"
#include "platform/user/messagebox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/dialog.h"

namespace win16 {
namespace messagebox {
namespace {

constexpr UINT kTypeMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;

// Layout, in dialog units.
constexpr int kMarginX = 8;
constexpr int kMarginY = 8;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;

struct Request {
  std::string text;
  std::string caption;
  UINT type;
};

WORD StockIconFor(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return 0;
  }
}

bool HasCancel(UINT type) { return (type & kTypeMask) == MB_OKCANCEL; }

int TextWidth(HDC hdc, const std::string& s) {
  return s.empty() ? 0 : LOWORD(GetTextExtent(hdc, s.c_str(), static_cast<INT>(s.size())));
}

// Places the controls, sizes the box around them and centres it on its owner
// (or the screen), all in the dialog's units at the display's scale.
void Layout(HWND hDlg, const Request& req) {
  auto px = [&](int du) { return dialog::UnitsToPixelsX(hDlg, du); };
  auto py = [&](int du) { return dialog::UnitsToPixelsY(hDlg, du); };
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);

  const HDC hdc = GetDC(hDlg);
  const HGDIOBJ oldFont = SelectObject(hdc, dialog::FontOf(hDlg) ? dialog::FontOf(hDlg) : GetStockObject(SYSTEM_FONT));
  RECT textRect{0, 0, static_cast<INT>(screenW * 5 / 8), 0};
  DrawText(hdc, req.text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  const int captionWidth = TextWidth(hdc, req.caption) + 2 * GetSystemMetrics(SM_CYCAPTION) + px(kMarginX);
  SelectObject(hdc, oldFont);
  ReleaseDC(hDlg, hdc);
  const int textW = textRect.right - textRect.left;
  const int textH = std::max<int>(textRect.bottom - textRect.top, py(8));

  const HWND icon = GetDlgItem(hDlg, kIconId);
  const int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
  const int left = px(kMarginX), top = py(kMarginY);
  const int textX = icon ? left + iconSize + px(kMarginX) : left;
  const int blockH = std::max(iconSize, textH);
  if (icon) MoveWindow(icon, static_cast<INT>(left), static_cast<INT>(top), iconSize, iconSize, FALSE);
  // A short message sits level with the middle of the icon.
  const int textY = top + (blockH - textH) / 2;
  MoveWindow(GetDlgItem(hDlg, kTextId), static_cast<INT>(textX), static_cast<INT>(textY), static_cast<INT>(textW),
             static_cast<INT>(textH), FALSE);

  std::vector<HWND> buttons;
  for (INT id : {IDOK, IDCANCEL}) {
    if (const HWND b = GetDlgItem(hDlg, id)) buttons.push_back(b);
  }
  const int bw = px(kButtonWidth), bh = py(kButtonHeight), gap = px(kButtonGap);
  const int rowW = static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * gap;
  const int clientW = std::max({textX + textW + left, rowW + 2 * left, captionWidth});
  const int rowY = top + blockH + py(kMarginY);
  const int clientH = rowY + bh + py(kMarginY) * 3 / 4;
  int bx = (clientW - rowW) / 2;
  for (HWND b : buttons) {
    MoveWindow(b, static_cast<INT>(bx), static_cast<INT>(rowY), static_cast<INT>(bw), static_cast<INT>(bh), FALSE);
    bx += bw + gap;
  }

  // The frame and caption around the client area stay as the dialog made them.
  RECT window, client;
  GetWindowRect(hDlg, &window);
  GetClientRect(hDlg, &client);
  const int w = clientW + (window.right - window.left) - client.right;
  const int h = clientH + (window.bottom - window.top) - client.bottom;
  RECT around{0, 0, static_cast<INT>(screenW), static_cast<INT>(screenH)};
  const HWND owner = GetParent(hDlg);
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  int x = (around.left + around.right - w) / 2;
  int y = (around.top + around.bottom - h) / 2;
  x = std::clamp(x, 0, std::max(0, screenW - w));
  y = std::clamp(y, 0, std::max(0, screenH - h));
  MoveWindow(hDlg, static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(h), FALSE);
}

BOOL BoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* req = reinterpret_cast<const Request*>(lParam);
      if (const WORD stock = StockIconFor(req->type)) {
        SendDlgItemMessage(hDlg, kIconId, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(stock)), 0);
      }
      Layout(hDlg, *req);
      // The focus is put on OK here rather than left to the dialog manager,
      // so that a box over another dialog never hands it back to the owner.
      SetFocus(GetDlgItem(hDlg, IDOK));
      return FALSE;
    }
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL; a box without Cancel
      // answers them with its only button.
      if (wParam == IDOK) {
        EndDialog(hDlg, IDOK);
      } else if (wParam == IDCANCEL) {
        EndDialog(hDlg, GetDlgItem(hDlg, IDCANCEL) ? IDCANCEL : IDOK);
      } else {
        return FALSE;
      }
      return TRUE;
    default:
      return FALSE;
  }
}

res::DialogResource Template(const Request& req, std::vector<res::DialogItem>& items) {
  constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
  if (StockIconFor(req.type)) {
    items.push_back({static_cast<int16_t>(kIconId), "STATIC", "", kChild | SS_ICON, 0, 0, 0, 0});
  }
  items.push_back({static_cast<int16_t>(kTextId), "STATIC", req.text.c_str(), kChild | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                   0, 0, 1, 1});
  items.push_back({static_cast<int16_t>(IDOK), "BUTTON", "OK", kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                   0, kButtonWidth, kButtonHeight});
  if (HasCancel(req.type)) {
    items.push_back({static_cast<int16_t>(IDCANCEL), "BUTTON", "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                     kButtonWidth, kButtonHeight});
  }
  res::DialogResource t{};
  t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 100;
  t.cy = 50;
  t.caption = req.caption.c_str();
  t.fontName = "MS Sans Serif";
  t.pointSize = 8;
  t.items = items.data();
  t.itemCount = static_cast<uint16_t>(items.size());
  return t;
}

}  // namespace

}  // namespace messagebox

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const messagebox::Request req{text ? text : "", caption ? caption : "Error", type};
  if (seams::Seams* s = seams::Current()) s->MessageBoxShown(owner, req.text, req.caption, type);
  std::vector<res::DialogItem> items;
  const res::DialogResource t = messagebox::Template(req, items);
  const HINSTANCE inst = owner ? GetWindowWord(owner, GWW_HINSTANCE) : HINSTANCE{0};
  const INT result = dialog::BoxIndirect(inst, t, owner, messagebox::BoxProc, reinterpret_cast<LPARAM>(&req));
  return result < 0 ? INT{0} : result;
}

}  // namespace win16
