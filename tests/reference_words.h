// The saver's frame drawn again by the plainest means, for tests that compare
// it with what a display shows: the same font's glyphs at the same places,
// each pixel of their coverage mixed into a plain framebuffer by
// (s*a + d*(255-a) + 127) / 255. It knows nothing of tiles, ink boxes,
// coverage uploads or a server's mixing, so a fault in any of them shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/layout.h"
#include "display/marvisto.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_layout.h"
#include "platform/win16.h"

namespace reference {

// A frame as plain pixels, 0x00RRGGBB, row by row.
struct Plain {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> px;
  Plain(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  uint32_t& At(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

inline uint32_t Mix(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

inline DWORD Measure(void* context, LPCSTR text, INT count) { return GetTextExtent(*static_cast<HDC*>(context), text, count); }

// What one WriteWords on the saver window draws, drawn again into `ref`: its
// colour and place from the next random numbers as WriteWords takes them,
// its font, its lines as DrawText lays them out (word breaks at the text's
// width, clipped to its rectangle), each line's cell filled with the
// background first (a new context's mode is opaque, and WriteWords makes its
// background black), then each glyph mixed in pixel by pixel.
inline void DrawWords(Plain& ref, HWND saver, const char* words) {
  const uint32_t blue = static_cast<uint32_t>(win16::rand() % 256);
  const uint32_t green = static_cast<uint32_t>(win16::rand() % 256);
  const uint32_t red = static_cast<uint32_t>(win16::rand() % 256);
  const uint32_t colour = red << 16 | green << 8 | blue;
  HDC dc = GetDC(saver);
  LOGFONT lf{};
  lf.lfHeight = FontHeightFor(TextSizeFor(screen_rect.right), GetDeviceCaps(dc, LOGPIXELSY));
  std::strcpy(lf.lfFaceName, "Arial Bold");
  const HFONT hfont = CreateFontIndirect(&lf);
  const HGDIOBJ old = SelectObject(dc, hfont);
  WORDSIZE size{};
  MeasureWords(words, Measure, &dc, &size);
  RECT rect = screen_rect;
  PlaceWords(&size, &screen_rect, &rect);

  win16::gdi::fonts::Font& font = win16::gdi::objects::Realized(hfont);
  win16::gdi::text::LayoutOptions o;
  o.maxWidth = rect.right - rect.left;
  o.wordBreak = true;
  o.tabWidth = 8 * std::max(1, static_cast<int>(font.Metrics().tmAveCharWidth));
  const auto lines = win16::gdi::text::Layout(words, static_cast<int>(std::strlen(words)), o,
                                              [&font](uint8_t c) { return font.Advance(c); });
  const int clipLeft = std::max<int>(rect.left, 0), clipTop = std::max<int>(rect.top, 0);
  const int clipRight = std::min<int>(rect.right, ref.width), clipBottom = std::min<int>(rect.bottom, ref.height);
  auto plot = [&](int x, int y, uint8_t a) {
    if (a && x >= clipLeft && x < clipRight && y >= clipTop && y < clipBottom) ref.At(x, y) = Mix(ref.At(x, y), colour, a);
  };
  int y = rect.top;
  for (const auto& line : lines) {
    for (int cy = std::max(y, clipTop); cy < std::min(y + font.Height(), clipBottom); ++cy) {
      for (int cx = std::max<int>(rect.left, clipLeft); cx < std::min<int>(rect.left + line.width, clipRight); ++cx)
        ref.At(cx, cy) = 0;
    }
    for (const auto& cell : line.cells) {
      if (!cell.visible) continue;
      const win16::gdi::fonts::Glyph& g = font.GlyphOf(cell.ch);
      const int gx = rect.left + cell.x + g.left, gy = y + g.top;
      for (int row = 0; row < g.height; ++row) {
        for (int col = 0; col < g.width; ++col)
          plot(gx + col, gy + row, g.coverage[static_cast<size_t>(row * g.width + col)]);
      }
      if (cell.underline) {  // a '&' before it
        const auto& rule = font.UnderlineRule();
        for (int ry = y + rule.top; ry < y + rule.top + rule.thickness; ++ry) {
          for (int rx = rect.left + cell.x; rx < rect.left + cell.x + cell.advance; ++rx) plot(rx, ry, 255);
        }
      }
    }
    y += font.Height();
  }
  SelectObject(dc, old);
  DeleteObject(hfont);
  ReleaseDC(saver, dc);
}

}  // namespace reference
