// The Windows ANSI character set (code page 1252): its characters in Unicode,
// for the fonts, the keyboards and the desktop's titles alike, and its letter
// case, shared by the string functions and the profile reader so both agree
// on what "the same name" means.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace win16::ansi {

// What the five codes that the code page leaves unassigned stand for.
inline constexpr char32_t kUnassigned = 0xFFFD;  // the replacement character

// 0x80 to 0x9F differ from Latin-1; the rest are Latin-1.
constexpr char32_t ToUnicode(uint8_t c) {
  constexpr std::array<char16_t, 32> k80{
      0x20AC, kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned, kUnassigned, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178};
  return c >= 0x80 && c <= 0x9F ? k80[c - 0x80] : c;
}

// The code of `u` in the code page; 0 when it has none.
constexpr char FromUnicode(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  if (u < 0xA0 || u == kUnassigned) return 0;
  for (unsigned c = 0x80; c <= 0x9F; ++c) {
    if (ToUnicode(static_cast<uint8_t>(c)) == u) return static_cast<char>(c);
  }
  return 0;
}

// Code page 1252 text as UTF-8.
inline std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char32_t u = ToUnicode(static_cast<uint8_t>(c));
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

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
