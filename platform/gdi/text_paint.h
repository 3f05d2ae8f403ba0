// Internal: painting one laid-out line of text in a realized font.
#pragma once

#include <cstdint>

#include "platform/gdi/canvas.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text_layout.h"

namespace win16::gdi::text {

struct Colours {
  uint32_t text = 0;        // 0x00RRGGBB
  uint32_t background = 0;
  bool opaque = false;      // OPAQUE mode: the line's cells are filled first
};

// (x, y): the top left of the line's cell. Glyphs are blended over what is
// there by their coverage; ink outside the cell is drawn too, as far as the
// canvas lets it.
void PaintLine(Canvas& canvas, fonts::Font& font, int x, int y, const Line& line, const Colours& colours);

}  // namespace win16::gdi::text
