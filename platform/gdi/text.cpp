// GetTextExtent, GetTextMetrics, TextOut and DrawText over the realized font
// selected into a context.
#include <algorithm>
#include <cstring>

#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text_block.h"
#include "platform/gdi/text_layout.h"
#include "platform/layer.h"
#include "platform/gdi/text_paint.h"

namespace win16 {
namespace {

using gdi::dc::Context;

// The callable keeps a reference to the font, so it must not outlive it; the callers here hand it
// straight to Run or Layout while the font is in scope.
gdi::text::Advance AdvanceOf(gdi::fonts::Font& font) {
  return [&font](uint8_t c) { return font.Advance(c); };
}

gdi::text::Colours ColoursOf(const Context& c) {
  return {gdi::ToXrgb(c.text), gdi::ToXrgb(c.background), c.bkMode == OPAQUE};
}

// Saturates instead of wrapping: a width of 70000 becomes 65535, not 4464, and a negative one
// becomes 0.
WORD Clamp16u(int v) { return static_cast<WORD>(std::clamp(v, 0, 0xFFFF)); }

}  // namespace

DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count) {
  const Context* c = gdi::dc::Find(hdc);
  if (!c) return 0;
  gdi::fonts::Font& font = gdi::objects::Realized(c->font);
  const gdi::text::Line line = gdi::text::Run(text, count, AdvanceOf(font));
  // Width goes in the low word and height in the high one: 50 by 16 gives 0x00100032.
  return static_cast<DWORD>(MAKELONG(Clamp16u(line.width), Clamp16u(font.Height())));
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  const Context* c = gdi::dc::Find(hdc);
  if (!c || !tm) return FALSE;
  *tm = gdi::objects::Realized(c->font).Metrics();
  return TRUE;
}

BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count) {
  const Context* c = gdi::dc::Find(hdc);
  // Null text is let through when count is zero or less.
  if (!c || (count > 0 && !text)) return FALSE;
  gdi::fonts::Font& font = gdi::objects::Realized(c->font);
  const gdi::text::Line line = gdi::text::Run(text, count, AdvanceOf(font));
  gdi::Canvas canvas = c->Paint();
  gdi::text::PaintLine(canvas, font, x, y, line, ColoursOf(*c));
  return TRUE;
}

INT DrawText(HDC hdc, LPCSTR text, INT count, RECT* rect, UINT format) {
  const Context* c = gdi::dc::Find(hdc);
  if (!c || !text || !rect) return 0;
  const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  gdi::fonts::Font& font = gdi::objects::Realized(c->font);
  const TEXTMETRIC& tm = font.Metrics();

  gdi::text::LayoutOptions o;
  o.maxWidth = rect->right - rect->left;
  o.wordBreak = (format & DT_WORDBREAK) != 0;
  o.singleLine = (format & DT_SINGLELINE) != 0;
  o.prefixes = (format & DT_NOPREFIX) == 0;
  o.expandTabs = (format & DT_EXPANDTABS) != 0;
  // DT_TABSTOP puts the number of characters between stops in the high byte.
  const int tabChars = (format & DT_TABSTOP) ? std::max(1, (format >> 8) & 0xFF) : 8;
  // Both factors are at least 1, so tab stops never fall at zero pixels. With no DT_TABSTOP and an
  // average width of 7, stops are 56 pixels apart.
  o.tabWidth = tabChars * std::max(1, static_cast<int>(tm.tmAveCharWidth));
  const std::vector<gdi::text::Line> lines = gdi::text::Layout(text, n, o, AdvanceOf(font));

  // The leading is added after every line, the last included, since the total is a plain product.
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int total = lineHeight * static_cast<int>(lines.size());
  // Measuring leaves before a canvas is taken, so nothing is drawn. The top left stays put, and no
  // lines give an empty rectangle. Only the returned height is capped.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, l.width);
    rect->right = static_cast<INT>(rect->left + widest);
    rect->bottom = static_cast<INT>(rect->top + total);
    return static_cast<INT>(std::min(total, 32767));
  }

  // Vertical placement other than the top is for single lines only.
  int y = rect->top;
  // In a rectangle 40 high with its top at 10, a line of 16 starts at 10 + 12 = 22. DT_VCENTER
  // wins over DT_BOTTOM.
  if (o.singleLine && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  else if (o.singleLine && (format & DT_BOTTOM)) y = rect->bottom - lineHeight;
  // Taken before the loop below moves y on; the result is this plus the text's height, 12 + 16 =
  // 28 in that case.
  const int offset = y - rect->top;

  gdi::Canvas canvas = c->Paint();
  if (!(format & DT_NOCLIP)) canvas = canvas.Clipped({rect->left, rect->top, rect->right, rect->bottom});
  const gdi::text::Colours colours = ColoursOf(*c);
  // Each entry points into `lines`, which must stay unchanged while these are used. Positions are
  // relative to the rectangle, so moving it leaves the block the same.
  std::vector<gdi::text::Placed> placed;
  for (const gdi::text::Line& line : lines) {
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - line.width) / 2;
    else if (format & DT_RIGHT) x = rect->right - line.width;
    placed.push_back({&line, x - rect->left, y - rect->top});
    y += lineHeight;
  }
  const INT result = static_cast<INT>(std::clamp(offset + total, 0, 32767));
  // Leaving before the lookup keeps a draw that shows nothing from replacing the one kept block.
  if (!canvas.CanDraw() || placed.empty()) return result;

  // The same words in the same font and box as the last draw: over black,
  // its kept mask is what the glyphs would give.
  gdi::text::BlockCache& cache = layer().textBlocks;
  // Text colour and position stay out of the key, so a change of either reuses the mask. The
  // reference is to the cache's only slot, which the next lookup with another key overwrites.
  const gdi::text::Block& block =
      gdi::text::BlockFor(cache,
                          {gdi::objects::RealizedShared(c->font), std::string(text, static_cast<size_t>(n)), format,
                           rect->right - rect->left, rect->bottom - rect->top, colours.opaque},
                          font, placed);
  // Must come before DrawKept, which needs black pixels: a black background clears what was there,
  // so the mask can still serve.
  if (colours.opaque) {
    for (const gdi::text::Placed& p : placed)
      canvas.Fill({rect->left + p.x, rect->top + p.y, rect->left + p.x + p.line->width, rect->top + p.y + font.Height()},
                  colours.background);
  }
  if (gdi::text::DrawKept(cache, block, canvas, rect->left, rect->top, colours.text)) return result;
  // DrawKept drew nothing if it gave false, so no glyph is blended twice.
  for (const gdi::text::Placed& p : placed) gdi::text::PaintLine(canvas, font, rect->left + p.x, rect->top + p.y, *p.line, colours);
  return result;
}

}  // namespace win16
