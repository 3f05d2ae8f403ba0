// Internal: COLORREF (0x00BBGGRR) to the framebuffer's 0x00RRGGBB.
#pragma once

#include <cstdint>

#include "platform/win16.h"

namespace win16::gdi {

// The top byte (palette selectors) is ignored: every device here is true colour.
constexpr uint32_t ToXrgb(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace win16::gdi
