// The types every module of the layer shares: the platform's integer types,
// handles, and the structures that pass between modules (POINT, RECT, MSG).
//
// Types are the platform's: `INT` and `BOOL` are 16-bit signed, `WORD`, `UINT`,
// `WPARAM`, handles and `SOCKET` 16-bit unsigned, `DWORD` 32-bit. `LPARAM` and
// `LRESULT` are pointer-wide because the layer passes addresses in them; values
// packed into 32 bits are still built and read in 16-bit halves.
#pragma once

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
using HFONT = uint16_t;
using HPEN = uint16_t;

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

}  // namespace win16
