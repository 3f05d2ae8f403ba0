// String functions of the kernel, over Windows-1252 bytes.
#include <cstring>

#include "platform/kernel/ansi.h"
#include "platform/kernel/api.h"

namespace win16 {

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) src = "";
  return std::strcpy(dst, src);
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, INT cchMax) {
  if (!dst || cchMax <= 0) return dst;
  if (!src) src = "";
  INT i = 0;
  for (; i < cchMax - 1 && src[i] != '\0'; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  if (!src) return dst;
  return std::strcat(dst, src);
}

INT lstrlen(LPCSTR s) {
  if (!s) return 0;
  // A 16-bit length: texts of this program stay far below 32,767 bytes.
  const size_t n = std::strlen(s);
  return static_cast<INT>(n > 0x7FFF ? 0x7FFF : n);
}

INT lstrcmpi(LPCSTR a, LPCSTR b) {
  return static_cast<INT>(ansi::CompareNoCase(a ? a : "", b ? b : ""));
}

LPSTR AnsiUpper(LPSTR s) {
  if (!s) return s;
  for (char* p = s; *p; ++p) *p = static_cast<char>(ansi::ToUpper(static_cast<uint8_t>(*p)));
  return s;
}

}  // namespace win16
