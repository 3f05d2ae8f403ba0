// The one header the saver code includes: our own 16-bit Windows and Windows
// Sockets interface, shaped like the platform the program was written for.
//
// Types are the platform's: `INT` and `BOOL` are 16-bit signed, `WORD`, `UINT`,
// `WPARAM`, handles and `SOCKET` 16-bit unsigned, `DWORD` 32-bit. `LPARAM` and
// `LRESULT` are pointer-wide because the layer passes addresses in them; values
// packed into 32 bits are still built and read in 16-bit halves.
//
// Everything lives in namespace win16 and is pulled into the global namespace
// at the end, so saver code reads as it would on the platform. Names that the C
// library also has (rand, atoi, time, socket, send ...) therefore must not be
// mixed with <cstdlib> or <sys/socket.h> in one translation unit of saver code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/user/styles.h"

namespace win16 {

// ---- Types -------------------------------------------------------------------
using INT = int16_t;
using BOOL = int16_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using UINT = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using WPARAM = uint16_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using HANDLE = uint16_t;
using HWND = uint16_t;
using HINSTANCE = uint16_t;
using HMODULE = uint16_t;
using HGLOBAL = uint16_t;
using HICON = uint16_t;
using HCURSOR = uint16_t;
using HBRUSH = uint16_t;
using HMENU = uint16_t;
using HDC = uint16_t;
using HGDIOBJ = uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(uint32_t v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(uint32_t v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
// Packs two 16-bit halves the way the platform's 32-bit lParam holds them.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
}
constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return static_cast<LONG>(static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16));
}

struct POINT {
  INT x;
  INT y;
};
struct RECT {
  INT left;
  INT top;
  INT right;
  INT bottom;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using FARPROC = void (*)();

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  INT cbClsExtra;
  INT cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// ---- KERNEL: global memory ---------------------------------------------------
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
LPVOID GlobalLock(HGLOBAL hglb);
BOOL GlobalUnlock(HGLOBAL hglb);
HGLOBAL GlobalFree(HGLOBAL hglb);  // 0 when freed, the handle when not
DWORD GlobalSize(HGLOBAL hglb);

// ---- KERNEL: strings (Windows ANSI, code page 1252) --------------------------
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, INT cchMax);  // at most cchMax - 1 characters and a NUL
LPSTR lstrcat(LPSTR dst, LPCSTR src);
INT lstrlen(LPCSTR s);
INT lstrcmpi(LPCSTR a, LPCSTR b);  // 0 when equal ignoring letter case
LPSTR AnsiUpper(LPSTR s);

// ---- KERNEL: profile files ---------------------------------------------------
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT nDefault, LPCSTR file);
INT GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR lpDefault, LPSTR buf, INT cbBuf,
                            LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// ---- KERNEL: resources and modules -------------------------------------------
INT LoadString(HINSTANCE hInst, UINT id, LPSTR buf, INT cbBuf);

// ---- Run-time library --------------------------------------------------------
INT rand();                   // 0 to 32767
void srand(UINT seed);
INT atoi(LPCSTR s);           // 16-bit result; digits wrap modulo 65536
INT isprint(INT c);           // 0x20 to 0x7E
LONG time(LONG* tloc);        // calendar seconds from the layer's clock
INT wsprintf(LPSTR buf, LPCSTR fmt, ...);  // %d %u %x %X %c %s and %l forms; at most 1024 bytes
INT sprintf(LPSTR buf, LPCSTR fmt, ...);   // same formats as wsprintf
void* _fmemset(void* dst, INT c, size_t n);

// ---- USER: messages ----------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT SC_CLOSE = 0xF060;

// ---- USER: window classes and windows ----------------------------------------
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_SAVEBITS = 0x0800;

inline constexpr INT GWL_STYLE = -16;
inline constexpr INT GWL_EXSTYLE = -20;
inline constexpr INT GWW_HINSTANCE = -6;
inline constexpr INT GWW_HWNDPARENT = -8;

inline constexpr INT SM_CXSCREEN = 0;
inline constexpr INT SM_CYSCREEN = 1;
inline constexpr INT SM_CYCAPTION = 4;
inline constexpr INT SM_CXBORDER = 5;
inline constexpr INT SM_CYBORDER = 6;
inline constexpr INT SM_CXDLGFRAME = 7;
inline constexpr INT SM_CYDLGFRAME = 8;
inline constexpr INT SM_CXICON = 11;
inline constexpr INT SM_CYICON = 12;
inline constexpr INT SM_PENWINDOWS = 41;

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInst);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y,
                    INT cx, INT cy, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT cx, INT cy,
                  HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
LONG GetWindowLong(HWND hwnd, INT index);
WORD GetWindowWord(HWND hwnd, INT index);
INT GetSystemMetrics(INT index);

// ---- USER: the message queue and the loop ------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetTickCount();

// ---- USER: timers ------------------------------------------------------------
// The interval is 32 bits wide so that intervals up to 65,535,000 ms are kept
// exactly; 0 asks for the platform's shortest tick.
UINT SetTimer(HWND hwnd, UINT id, DWORD elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

// ---- USER: messages of dialogs, controls and the system ----------------------
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_ENTERIDLE = 0x0121;

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT STM_SETICON = WM_USER + 0;
inline constexpr UINT STM_GETICON = WM_USER + 1;
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr WORD DC_HASDEFID = 0x534B;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD BN_CLICKED = 0;

inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_PREVWINDOW = 0xF050;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_TASKLIST = 0xF130;
inline constexpr UINT SC_SCREENSAVE = 0xF140;
inline constexpr UINT SC_HOTKEY = 0xF150;

inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// ---- USER: keyboard, mouse and cursor ------------------------------------------
inline constexpr WORD VK_LBUTTON = 0x01;
inline constexpr WORD VK_RBUTTON = 0x02;
inline constexpr WORD VK_MBUTTON = 0x04;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F4 = 0x73;

inline constexpr WORD MK_LBUTTON = 0x0001;
inline constexpr WORD MK_RBUTTON = 0x0002;
inline constexpr WORD MK_SHIFT = 0x0004;
inline constexpr WORD MK_CONTROL = 0x0008;
inline constexpr WORD MK_MBUTTON = 0x0010;

INT GetKeyState(INT vk);  // the high bit set while the key is down
HCURSOR SetCursor(HCURSOR cursor);
INT ShowCursor(BOOL show);
void GetCursorPos(POINT* pt);
void SetCursorPos(INT x, INT y);
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// ---- USER: window state --------------------------------------------------------
inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_SHOW = 5;

HWND SetFocus(HWND hwnd);  // the window that had the focus
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL EnableWindow(HWND hwnd, BOOL enable);  // TRUE when it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, INT cmd);         // TRUE when it was visible before
BOOL IsWindowVisible(HWND hwnd);
void MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL repaint);
void SetWindowText(HWND hwnd, LPCSTR text);
INT GetWindowText(HWND hwnd, LPSTR buf, INT cbBuf);
HWND GetParent(HWND hwnd);
LONG SetWindowLong(HWND hwnd, INT index, LONG value);
void ClientToScreen(HWND hwnd, POINT* pt);
void ScreenToClient(HWND hwnd, POINT* pt);
HWND WindowFromPoint(POINT pt);

// ---- USER: painting ------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC GetWindowDC(HWND hwnd);  // the whole window, caption and border included
void UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- USER: hooks and procedure instances ---------------------------------------
inline constexpr INT WH_MSGFILTER = -1;
inline constexpr INT MSGF_DIALOGBOX = 0;
inline constexpr INT MSGF_MENU = 2;
using HOOKPROC = LRESULT (*)(INT code, WPARAM wParam, LPARAM lParam);
using HHOOK = HOOKPROC;  // the chain value that SetWindowsHook hands back

HHOOK SetWindowsHook(INT idHook, HOOKPROC proc);
BOOL UnhookWindowsHook(INT idHook, HOOKPROC proc);
LRESULT DefHookProc(INT code, WPARAM wParam, LPARAM lParam, HHOOK* next);
// Runs the message-filter hooks on `msg`; TRUE when one of them consumed it.
BOOL CallMsgFilter(MSG* msg, INT code);

// The platform calls the program's procedures directly, so an instance is
// the procedure itself and releasing it does nothing.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInst);
void FreeProcInstance(FARPROC proc);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// ---- USER: dialogs -------------------------------------------------------------
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }

INT DialogBox(HINSTANCE hInst, LPCSTR templateName, HWND owner, DLGPROC proc);
void EndDialog(HWND hDlg, INT result);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessage(HWND hDlg, MSG* msg);
HWND GetDlgItem(HWND hDlg, INT id);
INT GetDlgCtrlID(HWND hwnd);
void SetDlgItemText(HWND hDlg, INT id, LPCSTR text);
INT GetDlgItemText(HWND hDlg, INT id, LPSTR buf, INT cbBuf);
void SetDlgItemInt(HWND hDlg, INT id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND hDlg, INT id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND hDlg, INT id, UINT msg, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND hDlg, INT id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, INT id);
HWND GetNextDlgTabItem(HWND hDlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND hDlg, HWND ctl, BOOL previous);

// ---- USER: menus and icons -----------------------------------------------------
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;

HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);  // the item's previous flags, -1 when none

inline constexpr WORD IDI_HAND = 32513;
inline constexpr WORD IDI_QUESTION = 32514;
inline constexpr WORD IDI_EXCLAMATION = 32515;
inline constexpr WORD IDI_ASTERISK = 32516;
HICON LoadIcon(HINSTANCE hInst, LPCSTR name);
BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon);

// ---- USER: help and messages by name -------------------------------------------
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
UINT RegisterWindowMessage(LPCSTR name);

// ---- USER: message boxes -----------------------------------------------------
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr INT IDOK = 1;
inline constexpr INT IDCANCEL = 2;

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- GDI ---------------------------------------------------------------------
// Drawing contexts draw into the framebuffer of their window's top-level
// window. Coordinates are the window's client coordinates, in pixels.
using HFONT = uint16_t;
using HPEN = uint16_t;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFFu); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFFu); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFFu); }

// Stock objects
inline constexpr INT WHITE_BRUSH = 0;
inline constexpr INT LTGRAY_BRUSH = 1;
inline constexpr INT GRAY_BRUSH = 2;
inline constexpr INT DKGRAY_BRUSH = 3;
inline constexpr INT BLACK_BRUSH = 4;
inline constexpr INT NULL_BRUSH = 5;
inline constexpr INT HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr INT WHITE_PEN = 6;
inline constexpr INT BLACK_PEN = 7;
inline constexpr INT NULL_PEN = 8;
inline constexpr INT OEM_FIXED_FONT = 10;
inline constexpr INT ANSI_FIXED_FONT = 11;
inline constexpr INT ANSI_VAR_FONT = 12;
inline constexpr INT SYSTEM_FONT = 13;
inline constexpr INT DEVICE_DEFAULT_FONT = 14;
inline constexpr INT SYSTEM_FIXED_FONT = 16;

// Background modes
inline constexpr INT TRANSPARENT = 1;
inline constexpr INT OPAQUE = 2;

// Pen styles
inline constexpr INT PS_SOLID = 0;
inline constexpr INT PS_DASH = 1;
inline constexpr INT PS_DOT = 2;
inline constexpr INT PS_DASHDOT = 3;
inline constexpr INT PS_DASHDOTDOT = 4;
inline constexpr INT PS_NULL = 5;

// Device capabilities
inline constexpr INT HORZRES = 8;
inline constexpr INT VERTRES = 10;
inline constexpr INT BITSPIXEL = 12;
inline constexpr INT PLANES = 14;
inline constexpr INT LOGPIXELSX = 88;  // 96 on every device of this layer
inline constexpr INT LOGPIXELSY = 90;

// Fonts
inline constexpr INT LF_FACESIZE = 32;
inline constexpr INT FW_DONTCARE = 0;
inline constexpr INT FW_THIN = 100;
inline constexpr INT FW_LIGHT = 300;
inline constexpr INT FW_NORMAL = 400;
inline constexpr INT FW_MEDIUM = 500;
inline constexpr INT FW_SEMIBOLD = 600;
inline constexpr INT FW_BOLD = 700;
inline constexpr INT FW_HEAVY = 900;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;

// lfHeight < 0 asks for a character (em) height, > 0 for a cell height
// (ascent + descent), 0 for the default (the dialog font's). lfWeight 0 is
// normal unless the face name says otherwise ("Arial Bold").
struct LOGFONT {
  INT lfHeight;
  INT lfWidth;
  INT lfEscapement;
  INT lfOrientation;
  INT lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
  INT tmHeight;
  INT tmAscent;
  INT tmDescent;
  INT tmInternalLeading;
  INT tmExternalLeading;
  INT tmAveCharWidth;
  INT tmMaxCharWidth;
  INT tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  INT tmOverhang;
  INT tmDigitizedAspectX;
  INT tmDigitizedAspectY;
};

// DrawText formats
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;  // with DT_SINGLELINE only
inline constexpr UINT DT_BOTTOM = 0x0008;   // with DT_SINGLELINE only
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_TABSTOP = 0x0080;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_EXTERNALLEADING = 0x0200;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// A drawing context for the client area of `hwnd`; GetDC(0) gives one that
// measures text but draws nowhere. Every GetDC needs its ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);         // the whole window, caption and frame included
INT ReleaseDC(HWND hwnd, HDC hdc);  // 1 when released
INT GetDeviceCaps(HDC hdc, INT index);

HGDIOBJ GetStockObject(INT index);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);  // the object of that kind it replaced, 0 on failure
BOOL DeleteObject(HGDIOBJ obj);              // FALSE while selected into a context
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(INT style, INT width, COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* lf);

COLORREF SetBkColor(HDC hdc, COLORREF color);  // each returns the previous value
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
INT SetBkMode(HDC hdc, INT mode);
INT GetBkMode(HDC hdc);

// a * b / c with a 32-bit intermediate, rounded half away from zero; -1 when c
// is 0 or the result does not fit in 16 bits.
INT MulDiv(INT a, INT b, INT c);

// Rectangles exclude their right and bottom edges.
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
INT FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom);  // pen outline, brush inside
DWORD MoveTo(HDC hdc, INT x, INT y);                               // the previous position, x low
BOOL LineTo(HDC hdc, INT x, INT y);                                // the end point is not drawn

// Width in the low word, the font's cell height in the high word.
DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count);  // (x, y): the cell's top left
// count -1: up to the terminator. The height of the text, 0 on failure.
INT DrawText(HDC hdc, LPCSTR text, INT count, RECT* rect, UINT format);

// ---- Windows Sockets 1.1 -----------------------------------------------------
using SOCKET = uint16_t;
using u_short = uint16_t;
using u_long = uint32_t;

inline constexpr SOCKET INVALID_SOCKET = 0xFFFF;
inline constexpr INT SOCKET_ERROR = -1;

inline constexpr INT AF_INET = 2;
inline constexpr INT SOCK_STREAM = 1;
inline constexpr u_long INADDR_ANY = 0x00000000;
inline constexpr u_long INADDR_NONE = 0xFFFFFFFF;

inline constexpr LONG FIONREAD = 0x4004667F;
inline constexpr LONG FIONBIO = static_cast<LONG>(0x8004667E);

inline constexpr LONG FD_READ = 0x01;
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;

constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) { return LOWORD(static_cast<uint32_t>(lParam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) { return HIWORD(static_cast<uint32_t>(lParam)); }

inline constexpr INT WSAEINTR = 10004;
inline constexpr INT WSAEBADF = 10009;
inline constexpr INT WSAEACCES = 10013;
inline constexpr INT WSAEFAULT = 10014;
inline constexpr INT WSAEINVAL = 10022;
inline constexpr INT WSAEMFILE = 10024;
inline constexpr INT WSAEWOULDBLOCK = 10035;
inline constexpr INT WSAEINPROGRESS = 10036;
inline constexpr INT WSAEALREADY = 10037;
inline constexpr INT WSAENOTSOCK = 10038;
inline constexpr INT WSAEMSGSIZE = 10040;
inline constexpr INT WSAEPROTONOSUPPORT = 10043;
inline constexpr INT WSAEOPNOTSUPP = 10045;
inline constexpr INT WSAEAFNOSUPPORT = 10047;
inline constexpr INT WSAEADDRINUSE = 10048;
inline constexpr INT WSAEADDRNOTAVAIL = 10049;
inline constexpr INT WSAENETDOWN = 10050;
inline constexpr INT WSAENETUNREACH = 10051;
inline constexpr INT WSAECONNABORTED = 10053;
inline constexpr INT WSAECONNRESET = 10054;
inline constexpr INT WSAENOBUFS = 10055;
inline constexpr INT WSAEISCONN = 10056;
inline constexpr INT WSAENOTCONN = 10057;
inline constexpr INT WSAESHUTDOWN = 10058;
inline constexpr INT WSAETIMEDOUT = 10060;
inline constexpr INT WSAECONNREFUSED = 10061;
inline constexpr INT WSAEHOSTUNREACH = 10065;
inline constexpr INT WSASYSNOTREADY = 10091;
inline constexpr INT WSAVERNOTSUPPORTED = 10092;
inline constexpr INT WSANOTINITIALISED = 10093;
inline constexpr INT WSAHOST_NOT_FOUND = 11001;
inline constexpr INT WSATRY_AGAIN = 11002;
inline constexpr INT WSANO_RECOVERY = 11003;
inline constexpr INT WSANO_DATA = 11004;

struct in_addr {
  u_long s_addr;  // network byte order
};
struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
struct sockaddr_in {
  INT sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "sockaddr_in is 16 bytes on the wire of the API");

struct hostent {
  char* h_name;
  char** h_aliases;
  INT h_addrtype;
  INT h_length;
  char** h_addr_list;
};

inline constexpr INT WSADESCRIPTION_LEN = 256;
inline constexpr INT WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  u_short iMaxSockets;
  u_short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

constexpr u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
constexpr u_short ntohs(u_short v) { return htons(v); }
constexpr u_long htonl(u_long v) {
  return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
constexpr u_long ntohl(u_long v) { return htonl(v); }

INT WSAStartup(WORD versionRequested, LPWSADATA data);  // 0 or an error code
INT WSACleanup();
INT WSAGetLastError();
void WSASetLastError(INT error);
SOCKET socket(INT af, INT type, INT protocol);
INT closesocket(SOCKET s);
INT bind(SOCKET s, const sockaddr* addr, INT namelen);
INT connect(SOCKET s, const sockaddr* addr, INT namelen);
INT send(SOCKET s, const char* buf, INT len, INT flags);
INT recv(SOCKET s, char* buf, INT len, INT flags);
INT ioctlsocket(SOCKET s, LONG cmd, u_long* argp);
u_long inet_addr(const char* cp);
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* addr, INT len, INT type);
INT WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events);

}  // namespace win16

// The program's entry point, which the run-time start-up calls with its
// instance, the previous instance (0 when no other copy runs), the command
// line after the program's name and the show command; its result is the
// process's exit code.
win16::INT WINMAIN(win16::HINSTANCE hInstance, win16::HINSTANCE hPrevInstance, win16::LPSTR lpszCmdLine,
                   win16::INT nCmdShow);

using namespace win16;  // NOLINT(google-global-names-in-headers): the saver code is written against these names
