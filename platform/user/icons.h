// Internal: icon images behind HICON handles. An icon is a small ARGB image
// (straight alpha, 0xAARRGGBB) that DrawIcon blends into a drawing context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/win16.h"

namespace win16::icons {

inline constexpr int kIconSize = 32;  // the size of the artwork, and of icons shown at 96 dpi

// The size icons are shown at: kIconSize at the display's scale (SM_CXICON).
int ShownSize();

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // rows top to bottom

  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

// The image behind a handle at kIconSize, or nullptr for 0 and unknown handles.
const Image* Find(HICON icon);
// The same icon at ShownSize(): drawn again at that size (stock icons), or
// made from the icon file's best entry for it. Made once for each size.
const Image* Shown(HICON icon);

// The image of an .ico file at `size` pixels square: the entry of that size,
// else the smallest larger one, else the largest, resampled to `size`;
// decoded from a BMP of 32, 24, 8, 4 or 1 bits with its AND mask. Nothing
// when the bytes are not an icon this decoder reads.
std::optional<Image> DecodeIco(std::span<const uint8_t> bytes, int size = kIconSize);

// `src` at another size: whole multiples repeat each pixel; other sizes are
// filtered with premultiplied alpha.
Image Resample(const Image& src, int width, int height);

// Our own drawing of a stock icon (IDI_HAND, IDI_EXCLAMATION, IDI_QUESTION,
// IDI_ASTERISK) at `size` pixels square; nothing for any other id.
std::optional<Image> StockImage(WORD id, int size = kIconSize);

}  // namespace win16::icons
