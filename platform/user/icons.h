// Internal: icon images behind HICON handles. An icon is a small ARGB image
// (straight alpha, 0xAARRGGBB) that DrawIcon blends into a drawing context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/win16.h"

namespace win16::icons {

inline constexpr int kIconSize = 32;  // the size every icon is shown at

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // rows top to bottom

  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// The image behind a handle, or nullptr for 0 and unknown handles.
const Image* Find(HICON icon);

// The image of an .ico file: its 32x32 entry (else the one nearest that
// size), decoded from a BMP of 32, 24, 8, 4 or 1 bits with its AND mask.
// Nothing when the bytes are not an icon this decoder reads.
std::optional<Image> DecodeIco(std::span<const uint8_t> bytes);

// Our own drawing of a stock icon (IDI_HAND, IDI_EXCLAMATION, IDI_QUESTION,
// IDI_ASTERISK); nothing for any other id.
std::optional<Image> StockImage(WORD id);

}  // namespace win16::icons
