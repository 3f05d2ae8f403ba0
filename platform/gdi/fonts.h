// Internal: realized fonts. A LOGFONT becomes a face of a font file at a
// pixel size, with the platform's cell metrics and a glyph for each of the
// 256 ANSI characters. Realized fonts are cached, so creating the same font
// every frame costs a look-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/gdi/face.h"
#include "platform/gdi/font_match.h"
#include "platform/win16.h"

namespace win16::gdi::fonts {

class Font {
 public:
  // `face` is sized and styled already; without one the font still
  // measures, and draws nothing. `madeUpItalic`: the face is sheared, and
  // the metrics say italic.
  Font(const Choice& choice, std::unique_ptr<Face> face, int emPixels, int weight, bool madeUpItalic,
       const LOGFONT& lf);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int EmPixels() const { return em_; }
  const TEXTMETRIC& Metrics() const { return tm_; }
  int Height() const { return tm_.tmHeight; }
  int Advance(uint8_t ch) const { return advance_[ch]; }
  // Drawn once, on first use.
  const Glyph& GlyphOf(uint8_t ch);
  const Rule& UnderlineRule() const { return underline_; }
  const Rule& StrikeRule() const { return strike_; }
  bool Underlined() const { return tm_.tmUnderlined != 0; }
  bool StruckOut() const { return tm_.tmStruckOut != 0; }

 private:
  void Measure();

  Choice choice_;
  std::unique_ptr<Face> face_;
  int em_;
  TEXTMETRIC tm_{};
  std::array<int, 256> advance_{};
  std::array<std::optional<Glyph>, 256> glyphs_;
  Rule underline_;
  Rule strike_;
};

// The cell height of a font asked for with lfHeight 0: the dialog font's.
inline constexpr int kDefaultCellHeight = 13;
// Sizes are realized up to this many pixels to the em.
inline constexpr int kMaxEmPixels = 1024;

std::shared_ptr<Font> Realize(const LOGFONT& lf);

}  // namespace win16::gdi::fonts
