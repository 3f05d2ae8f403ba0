// Letter case in the Windows ANSI character set (code page 1252), shared by the
// string functions and the profile reader so both agree on what "the same
// name" means.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win16::ansi {

constexpr uint8_t ToUpper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 0x20);  // à..þ, not ÷
  switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;
  }
}

// Compares two NUL-terminated texts ignoring letter case: <0, 0 or >0.
inline int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const uint8_t ca = ToUpper(static_cast<uint8_t>(*a));
    const uint8_t cb = ToUpper(static_cast<uint8_t>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// The same for two byte ranges of known length.
inline bool EqualNoCase(const char* a, size_t na, const char* b, size_t nb) {
  if (na != nb) return false;
  for (size_t i = 0; i < na; ++i) {
    if (ToUpper(static_cast<uint8_t>(a[i])) != ToUpper(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

}  // namespace win16::ansi
