/*
 * Draws a laid-out line in layers: the optional background, then the glyphs with their
 * single-character underlines, then the rules that span the whole line.
 */
#include "platform/gdi/text_paint.h"

namespace win16::gdi::text {
namespace {

void PaintRule(Canvas& canvas, int x, int y, int width, const fonts::Rule& rule, uint32_t xrgb) {
  canvas.Fill({x, y + rule.top, x + width, y + rule.top + rule.thickness}, xrgb);
}

}  // namespace

void PaintLine(Canvas& canvas, fonts::Font& font, int x, int y, const Line& line, const Colours& colours) {
  if (!canvas.CanDraw()) return;
  if (colours.opaque) canvas.Fill({x, y, x + line.width, y + font.Height()}, colours.background);
  for (const Cell& cell : line.cells) {
    if (!cell.visible) continue;
    const fonts::Glyph& g = font.GlyphOf(cell.ch);
    canvas.BlendMask(x + cell.x + g.left, y + g.top, g.width, g.height, g.coverage.data(), colours.text);
    // An underlined font gets one rule across the full line after the loop, which already covers
    // this character.
    if (cell.underline && !font.Underlined()) {
      PaintRule(canvas, x + cell.x, y, cell.advance, font.UnderlineRule(), colours.text);
    }
  }
  // Uses the line's width, so the rule also runs under expanded tabs, which the loop skips.
  if (font.Underlined()) PaintRule(canvas, x, y, line.width, font.UnderlineRule(), colours.text);
  if (font.StruckOut()) PaintRule(canvas, x, y, line.width, font.StrikeRule(), colours.text);
}

}  // namespace win16::gdi::text
