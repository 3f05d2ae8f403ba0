// Internal: a text block composed once. A saver draws the same words in the
// same font into a box of the same size at every tick, only elsewhere and in
// another colour; the coverage of all its glyphs is kept as one mask, so a
// draw again over black costs one mask, not the layout and every glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text_layout.h"

namespace win16::gdi::text {

// Where a laid-out line goes, from the draw's box's top left.
struct Placed {
  const Line* line;
  int x;
  int y;
};

// What decides a block's pixels besides its colour and place.
struct BlockKey {
  std::shared_ptr<fonts::Font> font;
  std::string text;
  unsigned format = 0;
  int width = 0;  // of the draw's box
  int height = 0;
  bool opaque = false;
  bool operator==(const BlockKey& o) const {
    return font == o.font && text == o.text && format == o.format && width == o.width && height == o.height &&
           opaque == o.opaque;
  }
};

struct Block {
  BlockKey key;
  Box box;  // the mask's, from the draw's box's top left
  // Coverage over black. Where partial ink landed on ink, the mixes do not
  // add up to one coverage: such a pixel is 0 here and mixed again from
  // each coverage in the order the glyphs gave them.
  std::shared_ptr<const Surface> mask;  // white over black: the coverage
  uint64_t id = 0;  // a new one for each block composed
  using Overlap = Surface::Overlap;  // from the mask's top left
  std::vector<Overlap> overlaps;
};

// The last block drawn, for the layer's one thread.
struct BlockCache {
  Block last;
  uint64_t composed = 0;
  uint64_t reused = 0;  // draws served by a kept block (for tests)
};

// The block for `key`: the kept one, or `lines` composed anew (and kept).
const Block& BlockFor(BlockCache& cache, BlockKey key, fonts::Font& font, const std::vector<Placed>& lines);
// Draws the block at (x, y) in `xrgb`, as its glyphs one by one would, if
// every pixel it may touch is black; false, with nothing drawn, if not.
bool DrawKept(BlockCache& cache, const Block& block, Canvas& canvas, int x, int y, uint32_t xrgb);

}  // namespace win16::gdi::text
