// The run-time library the program calls, and the entry point that the
// run-time start-up calls.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace win16 {

// ---- Run-time library --------------------------------------------------------
INT rand();                   // 0 to 32767
void srand(UINT seed);
INT atoi(LPCSTR s);           // 16-bit result; digits wrap modulo 65536
INT isprint(INT c);           // 0x20 to 0x7E
LONG time(LONG* tloc);        // calendar seconds from the layer's clock
INT wsprintf(LPSTR buf, LPCSTR fmt, ...);  // %d %u %x %X %c %s and %l forms; at most 1024 bytes
INT sprintf(LPSTR buf, LPCSTR fmt, ...);   // same formats as wsprintf
void* _fmemset(void* dst, INT c, size_t n);

}  // namespace win16

// The program's entry point, which the run-time start-up calls with its
// instance, the previous instance (0 when no other copy runs), the command
// line after the program's name and the show command; its result is the
// process's exit code.
win16::INT WINMAIN(win16::HINSTANCE hInstance, win16::HINSTANCE hPrevInstance, win16::LPSTR lpszCmdLine,
                   win16::INT nCmdShow);
