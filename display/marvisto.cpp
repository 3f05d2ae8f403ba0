/*
 * Runs the saver window from two kinds of message: socket events pass the page to the scanner, and
 * timer ticks repaint the screen. Creation reads the settings first, because the fetch needs
 * szQuoteHost and the timer needs wElapse. The two sides meet only in globals: is_connected lets
 * ticks draw, and done_reading makes StartQuote show szQuote.
 */
#include "display/marvisto.h"

#include "display/layout.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "shell/skeleton.h"

MARVISTO_GLOBALS(DEFINE_GLOBAL)

namespace {

DWORD MeasureLine(void* context, LPCSTR text, INT count) {
  return GetTextExtent(*static_cast<HDC*>(context), text, count);
}

// DT_CALCRECT makes DrawText lay the text out without drawing it, so the returned height can be
// used to choose a place.
INT MeasureWrapped(void* context, LPCSTR text, INT width) {
  RECT rect{0, 0, width, 0};
  return DrawText(*static_cast<HDC*>(context), text, lstrlen(text), &rect, DT_CALCRECT | DT_WORDBREAK);
}

}  // namespace

void MoveQuote(HWND hWnd) { StartQuote(hWnd); }

void StartQuote(HWND hWnd) {
  HDC hDC = GetDC(hWnd);
  FillRect(hDC, &screen_rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (done_reading) {
    WriteWords(hDC, szQuote);
  } else {
    WriteWords(hDC, "*");
  }
  ReleaseDC(hWnd, hDC);
}

void WriteWords(HDC hDC, LPCSTR words) {
  LOGFONT lf;
  INT iTextSize;
  HFONT hfont, hfontOld;
  WORDSIZE size;
  RECT rect;

  SetBkColor(hDC, 0);
  const INT blue = static_cast<INT>(rand() % 256);
  const INT green = static_cast<INT>(rand() % 256);
  const INT red = static_cast<INT>(rand() % 256);
  // Red is the low byte, so red 1, green 2, blue 3 give 197121 (0x030201). The casts come before
  // the products, since 255 * 256 is already past a 16-bit INT.
  SetTextColor(hDC, static_cast<COLORREF>(red) + static_cast<COLORREF>(green) * 256 +
                        static_cast<COLORREF>(blue) * 65536);

  rect = screen_rect;
  iTextSize = TextSizeFor(screen_rect.right);
  _fmemset(&lf, 0, sizeof lf);
  // A 640-pixel screen gives 10 points, which at 96 pixels per inch is a height of -13.
  lf.lfHeight = FontHeightFor(iTextSize, GetDeviceCaps(hDC, LOGPIXELSY));
  lstrcpy(lf.lfFaceName, "Arial Bold");
  hfont = CreateFontIndirect(&lf);
  hfontOld = static_cast<HFONT>(SelectObject(hDC, hfont));

  MeasureWords(words, MeasureLine, &hDC, &size);
  // A text wider than the screen would run off its right edge: it is broken
  // between words at the screen's width instead.
  WrapWords(words, &screen_rect, MeasureWrapped, &hDC, &size);
  PlaceWords(&size, &screen_rect, &rect);

  DrawText(hDC, words, lstrlen(words), &rect, DT_WORDBREAK);

  // A font still selected into a context must not be deleted, so the old one goes back first.
  SelectObject(hDC, hfontOld);
  DeleteObject(hfont);
}

// ---- The saver window ----

static constexpr UINT ID_TIMER = 200;

LRESULT ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      GetIniEntries();
      GetIniSettings();
      srand(static_cast<UINT>(time(nullptr) & 0xFFFF));
      GetClientRect(hWnd, &screen_rect);
      is_connected = 0;
      s = GetQuotes(hWnd, szQuoteHost);
      // Without a socket no timer starts, so wTimer stays 0 and no tick draws.
      if (s == INVALID_SOCKET) return 0;
      // Widened before multiplying: 100 seconds are 100000 milliseconds, more than 16 bits hold.
      wTimer = SetTimer(hWnd, ID_TIMER, static_cast<DWORD>(wElapse) * 1000u, nullptr);
      break;
    case WM_DESTROY:
      if (wTimer) KillTimer(hWnd, ID_TIMER);
      wTimer = 0;
      // The connection ends with the run.
      if (s != INVALID_SOCKET) closesocket(s);
      s = INVALID_SOCKET;
      break;
    case WM_ERASEBKGND:
      return 0;
    case WM_TIMER:
      if (is_connected) MoveQuote(hWnd);
      break;
    case WM_NETWORK: {
      const WORD net_event = WSAGETSELECTEVENT(lParam);
      if (net_event == FD_READ) OnNetRead();
      else if (net_event == FD_CONNECT) OnNetConnect();
      is_connected = 1;
      break;
    }
    default:
      break;
  }
  return DEFSCREENSAVERPROC(hWnd, msg, wParam, lParam);
}
