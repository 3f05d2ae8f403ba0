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

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;

inline constexpr INT GWL_STYLE = -16;
inline constexpr INT GWL_EXSTYLE = -20;
inline constexpr INT GWW_HINSTANCE = -6;
inline constexpr INT GWW_HWNDPARENT = -8;

inline constexpr INT SM_CXSCREEN = 0;
inline constexpr INT SM_CYSCREEN = 1;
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

// ---- USER: message boxes -----------------------------------------------------
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr INT IDOK = 1;
inline constexpr INT IDCANCEL = 2;

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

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

using namespace win16;  // NOLINT(google-global-names-in-headers): the saver code is written against these names
