// USER as the program sees it: windows and their classes, messages and the
// loop, timers, input, focus, painting, hooks, dialogs, menus, icons, help and
// message boxes. The style bits are in styles.h, which the resource compiler
// reads too.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/user/styles.h"

namespace win16 {

// ---- USER: messages ----------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
// The payload is packed into 16-bit halves of lParam, so coordinates must be read with LOWORD and
// HIWORD and then cast to the signed INT: a half of 0xFFFF means -1, not 65535.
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
// Comes after WM_DESTROY and is the last message a window gets. ButtonProc drops its per-window
// record here, not at WM_DESTROY, so messages arriving between the two still find their state.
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
// From here on a number has meaning only together with the class of the window that receives it.
// DM_GETDEFID, STM_SETICON, BM_GETCHECK and EM_GETSEL are all 0x0400, so sending one to the wrong
// kind of window runs a different request instead of failing.
inline constexpr UINT WM_USER = 0x0400;

// The system commands lie above 0x7FFF, so they must stay in an unsigned type: held in the 16-bit
// signed INT, 0xF060 would turn negative and no longer compare equal.
inline constexpr UINT SC_CLOSE = 0xF060;

// ---- USER: window classes and windows ----------------------------------------
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_SAVEBITS = 0x0800;

// Negative indexes name the window's own fields, while indexes from 0 up are byte offsets into the
// extra space asked for with cbWndExtra. The GWL values go with GetWindowLong and the GWW values
// with GetWindowWord, as handles fit in 16 bits here.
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

// The fields stand in the reverse order of CreateWindowEx's arguments, from the creation parameter
// down to the extended style. So cy comes before cx and y before x, which is easy to swap when
// filling the structure by position.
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

ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInst);
// Positions and sizes are 16-bit signed, so a wider computed value is cut to its low half before
// the call sees it. The style is a DWORD here but a LONG in CREATESTRUCT: the bits are the same,
// yet a style with its top bit set reads as negative there.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y,
                    INT cx, INT cy, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT cx, INT cy,
                  HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void GetClientRect(HWND hwnd, RECT* rect);
void GetWindowRect(HWND hwnd, RECT* rect);
// The result is signed even for style bits. Cast it to DWORD before masking, as the button code
// does for BM_SETSTYLE.
LONG GetWindowLong(HWND hwnd, INT index);
WORD GetWindowWord(HWND hwnd, INT index);
INT GetSystemMetrics(INT index);

// ---- USER: the message queue and the loop ------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// The window procedure runs before this returns, and it may destroy windows or change shared
// state. Anything looked up before the call has to be looked up again afterwards.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so an address passed in lParam must stay valid until the
// loop dispatches it. The result tells only whether the message was queued, not what the window
// answered.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);
// Gives 0 once it takes WM_QUIT, which is what ends a message loop. A range of 0 to 0 means no
// filter.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags);
// Belongs before DispatchMessage in the loop, since it is what turns key presses into WM_CHAR;
// without it, edit fields would see keys but no characters.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Wraps to 0 after 2^32 ms, about 49.7 days. Subtract as DWORD to measure a span: from 0xFFFFFFFB
// to 5 gives 10, whereas comparing the two values directly would put them in the wrong order.
DWORD GetTickCount();

// ---- USER: timers ------------------------------------------------------------
// The interval is 32 bits wide so that intervals up to 65,535,000 ms are kept
// exactly; 0 asks for the platform's shortest tick.
UINT SetTimer(HWND hwnd, UINT id, DWORD elapse, TIMERPROC proc);
// A timer belonging to a window is known by the pair of window and id, so both must match those
// given to SetTimer.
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
// Goes in the high half of the DM_GETDEFID answer, with the id in the low half: a default button
// with id 1 answers 0x534B0001. The mark tells a real id from the plain 0 of a dialog that has
// none.
inline constexpr WORD DC_HASDEFID = 0x534B;

// Notification codes reach the parent in WM_COMMAND. With a 16-bit wParam there is room only for
// the control's id, so the code travels in the high half of lParam and the control's handle in the
// low half.
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;
// As this code is 0, it cannot by itself tell a click from a menu choice, whose lParam is 0; the
// control's handle in the low half makes the difference.
inline constexpr WORD BN_CLICKED = 0;

// These are bits that a control combines in its answer to WM_GETDLGCODE. The default push button,
// for example, answers DLGC_BUTTON | DLGC_DEFPUSHBUTTON, which is 0x2010.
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

// Two values mean that the window is becoming active, so test against WA_INACTIVE: a test for
// WA_ACTIVE alone would miss activation by a click.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

inline constexpr WPARAM SIZE_RESTORED = 0;  // WM_SIZE: resized, neither minimised nor maximised

// ---- USER: keyboard, mouse and cursor ------------------------------------------
// Virtual keys. A letter or digit key is its upper-case character ('A', '0'),
// so those have no names here.
inline constexpr WORD VK_LBUTTON = 0x01;
inline constexpr WORD VK_RBUTTON = 0x02;
inline constexpr WORD VK_CANCEL = 0x03;
inline constexpr WORD VK_MBUTTON = 0x04;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_CLEAR = 0x0C;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_PAUSE = 0x13;
inline constexpr WORD VK_CAPITAL = 0x14;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;  // Page Up
inline constexpr WORD VK_NEXT = 0x22;  // Page Down
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_LWIN = 0x5B;
inline constexpr WORD VK_RWIN = 0x5C;
inline constexpr WORD VK_APPS = 0x5D;  // the menu key
// The ten digits of the number pad are consecutive, so a key's digit is its code less VK_NUMPAD0:
// 0x67 gives 7.
inline constexpr WORD VK_NUMPAD0 = 0x60;
inline constexpr WORD VK_NUMPAD1 = 0x61;
inline constexpr WORD VK_NUMPAD2 = 0x62;
inline constexpr WORD VK_NUMPAD3 = 0x63;
inline constexpr WORD VK_NUMPAD4 = 0x64;
inline constexpr WORD VK_NUMPAD5 = 0x65;
inline constexpr WORD VK_NUMPAD6 = 0x66;
inline constexpr WORD VK_NUMPAD7 = 0x67;
inline constexpr WORD VK_NUMPAD8 = 0x68;
inline constexpr WORD VK_NUMPAD9 = 0x69;
inline constexpr WORD VK_MULTIPLY = 0x6A;
inline constexpr WORD VK_ADD = 0x6B;
inline constexpr WORD VK_SEPARATOR = 0x6C;
inline constexpr WORD VK_SUBTRACT = 0x6D;
inline constexpr WORD VK_DECIMAL = 0x6E;
inline constexpr WORD VK_DIVIDE = 0x6F;
// F1 to F24 are consecutive too: key n is VK_F1 + n - 1, so F5 is 0x70 + 4 = 0x74.
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F2 = 0x71;
inline constexpr WORD VK_F3 = 0x72;
inline constexpr WORD VK_F4 = 0x73;
inline constexpr WORD VK_F5 = 0x74;
inline constexpr WORD VK_F6 = 0x75;
inline constexpr WORD VK_F7 = 0x76;
inline constexpr WORD VK_F8 = 0x77;
inline constexpr WORD VK_F9 = 0x78;
inline constexpr WORD VK_F10 = 0x79;
inline constexpr WORD VK_F11 = 0x7A;
inline constexpr WORD VK_F12 = 0x7B;
inline constexpr WORD VK_F13 = 0x7C;
inline constexpr WORD VK_F14 = 0x7D;
inline constexpr WORD VK_F15 = 0x7E;
inline constexpr WORD VK_F16 = 0x7F;
inline constexpr WORD VK_F17 = 0x80;
inline constexpr WORD VK_F18 = 0x81;
inline constexpr WORD VK_F19 = 0x82;
inline constexpr WORD VK_F20 = 0x83;
inline constexpr WORD VK_F21 = 0x84;
inline constexpr WORD VK_F22 = 0x85;
inline constexpr WORD VK_F23 = 0x86;
inline constexpr WORD VK_F24 = 0x87;
inline constexpr WORD VK_NUMLOCK = 0x90;
inline constexpr WORD VK_SCROLL = 0x91;
inline constexpr WORD VK_OEM_1 = 0xBA;  // ; and : on a US keyboard
// The plus key of the main block; the number pad's own is VK_ADD, so code that wants either must
// test both.
inline constexpr WORD VK_OEM_PLUS = 0xBB;
inline constexpr WORD VK_OEM_COMMA = 0xBC;
inline constexpr WORD VK_OEM_MINUS = 0xBD;
inline constexpr WORD VK_OEM_PERIOD = 0xBE;
inline constexpr WORD VK_OEM_2 = 0xBF;  // / and ?
inline constexpr WORD VK_OEM_3 = 0xC0;  // ` and ~
inline constexpr WORD VK_OEM_4 = 0xDB;  // [ and {
inline constexpr WORD VK_OEM_5 = 0xDC;  // \ and |
inline constexpr WORD VK_OEM_6 = 0xDD;  // ] and }
inline constexpr WORD VK_OEM_7 = 0xDE;  // ' and "
inline constexpr WORD VK_OEM_8 = 0xDF;  // a key of its layout's own (none on a US keyboard)
inline constexpr WORD VK_OEM_102 = 0xE2;  // the key beside the left Shift of a 102-key keyboard

// Bits for the wParam of mouse messages, not key codes. The two sets overlap with different
// meanings: 4 is MK_SHIFT here but VK_MBUTTON as a virtual key.
inline constexpr WORD MK_LBUTTON = 0x0001;
inline constexpr WORD MK_RBUTTON = 0x0002;
inline constexpr WORD MK_SHIFT = 0x0004;
inline constexpr WORD MK_CONTROL = 0x0008;
inline constexpr WORD MK_MBUTTON = 0x0010;

// INT is 16-bit signed, so a key that is down gives a negative value and "less than 0" is a
// sufficient test. A test for nonzero is not, because the low bit holds the toggle state of the
// key.
INT GetKeyState(INT vk);  // the high bit set while the key is down
HCURSOR SetCursor(HCURSOR cursor);
// Moves a counter rather than setting a flag, so each hiding call needs one showing call to
// balance it.
INT ShowCursor(BOOL show);
void GetCursorPos(POINT* pt);
void SetCursorPos(INT x, INT y);
// Mouse messages go to this window until the capture is released, even with the pointer outside,
// so client coordinates may then be negative or past the far edge. A button needs this to hear the
// release of a press that was dragged off it.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

// ---- USER: window state --------------------------------------------------------
inline constexpr INT SW_HIDE = 0;
inline constexpr INT SW_SHOWNORMAL = 1;
inline constexpr INT SW_SHOW = 5;

// Both windows are told of the change within this call, and their handlers may destroy either of
// them. ButtonProc looks its record up again afterwards for that reason.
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
// cbBuf counts the terminating zero, but the returned length does not: a buffer of 256 holds at
// most 255 characters of text.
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
// Only marks the area for a later WM_PAINT; a null rectangle means the whole client area.
// UpdateWindow is the call that has the painting done at once.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void UpdateWindow(HWND hwnd);
// A result that is not 0 must be matched by EndPaint with the same structure, on every way out of
// the paint code.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- USER: hooks ---------------------------------------------------------------
inline constexpr INT WH_MSGFILTER = -1;
inline constexpr INT MSGF_DIALOGBOX = 0;
inline constexpr INT MSGF_MENU = 2;
using HOOKPROC = LRESULT (*)(INT code, WPARAM wParam, LPARAM lParam);
using HHOOK = HOOKPROC;  // the chain value that SetWindowsHook hands back

// Keep the returned value: the hook procedure hands its address to DefHookProc to pass on the
// calls it does not consume. UnhookWindowsHook takes the procedure itself, not this value.
HHOOK SetWindowsHook(INT idHook, HOOKPROC proc);
BOOL UnhookWindowsHook(INT idHook, HOOKPROC proc);
LRESULT DefHookProc(INT code, WPARAM wParam, LPARAM lParam, HHOOK* next);
// Runs the message-filter hooks on `msg`; TRUE when one of them consumed it.
BOOL CallMsgFilter(MSG* msg, INT code);

// ---- USER: dialogs -------------------------------------------------------------
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
// Carries the number in the pointer itself, so IDI_HAND becomes the address 0x7F01. The result
// must never be read as a string; receivers recognise it by its value not exceeding 0xFFFF.
inline LPCSTR MAKEINTRESOURCE(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)); }

// Runs its own message loop and returns only when the dialog has ended, with the value given to
// EndDialog. A dialog that cannot be created gives -1, so a dialog procedure should not use -1 as
// a result of its own.
INT DialogBox(HINSTANCE hInst, LPCSTR templateName, HWND owner, DLGPROC proc);
void EndDialog(HWND hDlg, INT result);
LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE means that the message has been dealt with, so the loop must not translate or dispatch it
// again.
BOOL IsDialogMessage(HWND hDlg, MSG* msg);
HWND GetDlgItem(HWND hDlg, INT id);
INT GetDlgCtrlID(HWND hwnd);
void SetDlgItemText(HWND hDlg, INT id, LPCSTR text);
INT GetDlgItemText(HWND hDlg, INT id, LPSTR buf, INT cbBuf);
void SetDlgItemInt(HWND hDlg, INT id, UINT value, BOOL isSigned);
// A result of 0 may be a real zero or unreadable text; only `translated` tells them apart. A
// signed number comes back in an unsigned type, so -1 arrives as 65535 until it is cast to INT.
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
// Since MF_ENABLED is 0, a result of 0 means that the item was enabled before, not that the call
// failed.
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
// The number is known only at run time, so it must be compared with a stored variable and cannot
// be a case label. Check for 0, the failure value, before comparing, as it equals WM_NULL.
UINT RegisterWindowMessage(LPCSTR name);

// ---- USER: message boxes -----------------------------------------------------
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
// The icon is a number in bits 4 to 7, not a set of flags: 0x30 for the exclamation mark is also
// 0x10 | 0x20. Mask with 0xF0 and compare, rather than testing single bits.
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr INT IDOK = 1;
inline constexpr INT IDCANCEL = 2;

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // namespace win16
