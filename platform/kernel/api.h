// KERNEL as the program sees it: global memory, strings, profile files,
// resources and procedure instances.
#pragma once

#include "platform/types.h"

namespace win16 {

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
// Why the last WritePrivateProfileString failed, in plain words that finish
// "The settings could not be saved: " ("the disk that holds ... is full");
// the count copied. 0 and "" when it succeeded. The platform's own: a write
// here can fail for reasons the user can mend.
INT GetProfileWriteError(LPSTR buf, INT cbBuf);

// ---- KERNEL: resources and modules -------------------------------------------
INT LoadString(HINSTANCE hInst, UINT id, LPSTR buf, INT cbBuf);

// The platform calls the program's procedures directly, so an instance is
// the procedure itself and releasing it does nothing.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE hInst);
void FreeProcInstance(FARPROC proc);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

}  // namespace win16
