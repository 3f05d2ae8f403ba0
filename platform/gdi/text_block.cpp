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
  // The mask is kept as a surface's tiles keep text: a byte a pixel, and
  // memory only for the bands of rows where ink lies. White over black: its
  // coverage is the mask's.
  constexpr uint32_t kInk = 0xFFFFFF;
  auto mask = std::make_shared<Surface>(box.right - box.left, box.bottom - box.top);
  const Box all = mask->Bounds();
  // The overlaps, by their pixel in the mask: 0 in the mask, and every
  // coverage that comes there goes to their list instead.
  std::unordered_map<uint64_t, size_t> overlap;
  auto key = [&](int x, int y) { return static_cast<uint64_t>(y) << 32 | static_cast<uint32_t>(x); };
  std::vector<uint8_t> under, ink;
  // Coverage `from` (rows `width` apart) over `r` (the mask's coordinates).
  auto add = [&](const Box& r, const uint8_t* from, int width) {
    const Box in = r.Intersect(all);
    if (in.Empty()) return;
    const int w = in.right - in.left, h = in.bottom - in.top;
    under.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    ink.resize(under.size());
    mask->ReadCoverage(in, under.data(), static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y * w + x);
        uint8_t a = from ? from[static_cast<size_t>((in.top - r.top + y) * width + in.left - r.left + x)] : 255;
        const int mx = in.left + x, my = in.top + y;
        if (a != 0) {
          if (auto it = overlap.find(key(mx, my)); it != overlap.end()) {
            b.overlaps[it->second].coverage.push_back(a);
            a = 0;
          } else if (under[i] != 0 && a != 255) {
            overlap.emplace(key(mx, my), b.overlaps.size());
            b.overlaps.push_back({mx, my, {under[i], a}});
            mask->SetPixel(mx, my, 0);
            a = 0;
          }
        }
        ink[i] = a;
      }
    }
    // What is left is ink over black or solid ink: the tiles merge it exactly.
    mask->BlendMask(in, ink.data(), static_cast<size_t>(w), kInk);
  };
  auto clear = [&](const Box& r) {
    mask->Fill(r, 0);
    for (auto it = overlap.begin(); it != overlap.end();) {
      Block::Overlap& o = b.overlaps[it->second];
      if (!r.Contains(o.x, o.y)) {
        ++it;
        continue;
      }
      o.coverage.clear();  // what the glyphs before gave is gone
      it = overlap.erase(it);
    }
  };
  auto place = [&](const Box& r) { return r.Offset(-box.left, -box.top); };  // into the mask's coordinates
  for (const Placed& p : lines) {
    if (b.key.opaque) clear(place({p.x, p.y, p.x + p.line->width, p.y + font.Height()}));
    for (const Cell& cell : p.line->cells) {
      if (!cell.visible) continue;
      const fonts::Glyph& g = font.GlyphOf(cell.ch);
      const int gx = p.x + cell.x + g.left, gy = p.y + g.top;
      add(place({gx, gy, gx + g.width, gy + g.height}), g.coverage.data(), g.width);
      if (cell.underline && !font.Underlined()) add(place(rule(p.x + cell.x, p.y, cell.advance, font.UnderlineRule())), nullptr, 0);
    }
    if (font.Underlined()) add(place(rule(p.x, p.y, p.line->width, font.UnderlineRule())), nullptr, 0);
    if (font.StruckOut()) add(place(rule(p.x, p.y, p.line->width, font.StrikeRule())), nullptr, 0);
  }
  std::erase_if(b.overlaps, [](const Block::Overlap& o) { return o.coverage.empty(); });
  b.mask = std::move(mask);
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
  canvas.Lay(block.mask, block.id, where.left, where.top, xrgb, block.overlaps);
  ++cache.reused;
  return true;
}

}  // namespace win16::gdi::text
