#include "platform/gdi/text_block.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace win16::gdi::text {
namespace {

// What PaintLine does, in its order, over black: glyphs, each cell's rule,
// then the line's rules, after an opaque line's cell is filled.
void Compose(Block& b, fonts::Font& font, const std::vector<Placed>& lines) {
  auto rule = [&](int x, int y, int width, const fonts::Rule& r) { return Box{x, y + r.top, x + width, y + r.top + r.thickness}; };
  Box box;
  for (const Placed& p : lines) {
    box = box.Union({p.x, p.y, p.x + p.line->width, p.y + font.Height()});
    for (const Cell& cell : p.line->cells) {
      if (!cell.visible) continue;
      const fonts::Glyph& g = font.GlyphOf(cell.ch);
      const int gx = p.x + cell.x + g.left, gy = p.y + g.top;
      box = box.Union({gx, gy, gx + g.width, gy + g.height});
    }
    // Rules lie within the cell, which is in already.
  }
  b.box = box;
  const int stride = box.right - box.left;
  b.mask = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(stride) * static_cast<size_t>(box.bottom - box.top), 0);
  std::vector<uint8_t>& mask = *b.mask;
  // The pixels that are overlaps, and which of b.overlaps each is, while
  // composing: a bit a pixel and a few entries, for a text's box can be a
  // good part of the screen.
  std::vector<bool> isOverlap(mask.size(), false);
  std::unordered_map<size_t, size_t> overlap;
  auto add = [&](int x, int y, uint8_t a) {
    if (a == 0) return;
    const size_t i = static_cast<size_t>((y - box.top) * stride + x - box.left);
    if (isOverlap[i]) {
      b.overlaps[overlap[i]].coverage.push_back(a);
    } else if (mask[i] != 0 && a != 255) {
      overlap[i] = b.overlaps.size();
      b.overlaps.push_back({x - box.left, y - box.top, {mask[i], a}});
      isOverlap[i] = true;
      mask[i] = 0;
    } else {
      mask[i] = a;
    }
  };
  auto fill = [&](const Box& r, uint8_t a) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const size_t i = static_cast<size_t>((y - box.top) * stride + x - box.left);
        if (a == 0 && isOverlap[i]) {
          b.overlaps[overlap[i]].coverage.clear();  // what the glyphs before gave is gone
          overlap.erase(i);
          isOverlap[i] = false;
        }
        if (a == 0) mask[i] = 0;
        else add(x, y, a);
      }
    }
  };
  for (const Placed& p : lines) {
    if (b.key.opaque) fill({p.x, p.y, p.x + p.line->width, p.y + font.Height()}, 0);
    for (const Cell& cell : p.line->cells) {
      if (!cell.visible) continue;
      const fonts::Glyph& g = font.GlyphOf(cell.ch);
      const int gx = p.x + cell.x + g.left, gy = p.y + g.top;
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) add(gx + x, gy + y, g.coverage[static_cast<size_t>(y * g.width + x)]);
      if (cell.underline && !font.Underlined()) fill(rule(p.x + cell.x, p.y, cell.advance, font.UnderlineRule()), 255);
    }
    if (font.Underlined()) fill(rule(p.x, p.y, p.line->width, font.UnderlineRule()), 255);
    if (font.StruckOut()) fill(rule(p.x, p.y, p.line->width, font.StrikeRule()), 255);
  }
  std::erase_if(b.overlaps, [](const Block::Overlap& o) { return o.coverage.empty(); });
}

}  // namespace

const Block& BlockFor(BlockCache& cache, BlockKey key, fonts::Font& font, const std::vector<Placed>& lines) {
  if (!(cache.last.key == key)) {
    cache.last = Block{};
    cache.last.key = std::move(key);
    cache.last.id = ++cache.composed;
    Compose(cache.last, font, lines);
  }
  return cache.last;
}

bool DrawKept(BlockCache& cache, const Block& block, Canvas& canvas, int x, int y, uint32_t xrgb) {
  if (block.box.Empty()) return false;
  const Box where = block.box.Offset(x, y);
  if (!canvas.Black(where)) return false;
  canvas.Lay(block.mask, block.id, where.left, where.top, where.right - where.left, where.bottom - where.top, xrgb,
             block.overlaps);
  ++cache.reused;
  return true;
}

}  // namespace win16::gdi::text
