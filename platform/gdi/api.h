// GDI as the program sees it: drawing contexts, stock and created objects,
// colours, fonts and text.
#pragma once

#include "platform/types.h"

namespace win16 {

// ---- GDI ---------------------------------------------------------------------
// Drawing contexts draw into the framebuffer of their window's top-level
// window. Coordinates are the window's client coordinates, in pixels.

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

}  // namespace win16
