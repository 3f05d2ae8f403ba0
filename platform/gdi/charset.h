// Internal: the Windows ANSI character set (code page 1252) as Unicode, for
// asking the font files for glyphs.
#pragma once

#include <array>
#include <cstdint>

namespace win16::gdi {

// 0x80 to 0x9F differ from Latin-1; the five unassigned codes map to
// themselves, which the fonts draw as their missing-glyph box.
constexpr uint32_t AnsiToUnicode(uint8_t c) {
  constexpr std::array<uint16_t, 32> k80{
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c <= 0x9F ? k80[c - 0x80] : c;
}

}  // namespace win16::gdi
