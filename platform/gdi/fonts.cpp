/*
 * Turns a LOGFONT into a ready Font. Realize reads the request, has a face chosen for it, settles
 * an em size and a horizontal stretch, and looks the result up in a process-wide cache before it
 * opens a face and builds a Font. The constructor measures the face at once, while glyphs wait
 * until GlyphOf asks for them. When no face can be opened or sized, the Font still gets metrics
 * estimated from its em size, so Realize returns a Font either way.
 */
#include "platform/gdi/fonts.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/kernel/ansi.h"

namespace win16::gdi::fonts {
namespace {

using Key = std::tuple<std::string, int, int, int, bool, bool, bool, bool>;

// The probes are kept apart from the fonts because EmForCell resizes them at will. Realize opens a
// face of its own for each Font it builds, so sizing never disturbs one in use.
struct Cache {
  std::map<Key, std::shared_ptr<Font>> fonts;
  std::map<std::tuple<std::string, int, int>, int> emForCell;
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> probes;  // one resizable face per file, for sizing
};

// Kept for the process: fonts are realized again and again (every saver frame).
Cache& cache() {
  static auto* c = new Cache;
  return *c;
}

// Enough entries for every font a run uses; beyond that the ones no font
// object holds any more are dropped.
constexpr size_t kCacheSoftLimit = 48;

void Trim() {
  auto& fonts = cache().fonts;
  if (fonts.size() <= kCacheSoftLimit) return;
  // A use count of 1 means that only this map holds the font. Fonts still held elsewhere stay, so
  // the map can grow past the limit.
  std::erase_if(fonts, [](const auto& entry) { return entry.second.use_count() == 1; });
}

// The largest em size whose cell (ascent + descent) fits in `cell` pixels.
int EmForCell(const Choice& c, int cell) {
  const auto key = std::make_tuple(c.file, c.index, cell);
  if (auto it = cache().emForCell.find(key); it != cache().emForCell.end()) return it->second;
  // Seven eighths of the cell is only the starting guess: a cell of 16 starts at 14, then the
  // loops step down while the cell is too high and up while the next size still fits. If the face
  // can't be opened, the guess itself is the answer and is cached like any other.
  int em = std::clamp(cell * 7 / 8, 1, kMaxEmPixels);
  std::unique_ptr<Face>& probe = cache().probes[{c.file, c.index}];
  if (!probe) probe = Face::Open(c.file, c.index);
  if (probe) {
    auto heightAt = [&](int size) {
      probe->SetSize(size, 72);
      return probe->Cell().height;
    };
    while (em > 1 && heightAt(em) > cell) --em;
    while (em < kMaxEmPixels && heightAt(em + 1) <= cell) ++em;
  }
  cache().emForCell.emplace(key, em);
  return em;
}

BYTE PitchAndFamilyOf(const Choice& c, bool fixed) {
  const std::string& f = c.family;
  // "Sans" is ruled out so that a name such as "MS Sans Serif" doesn't count as a roman face.
  const bool serif = f.find("Serif") != std::string::npos && f.find("Sans") == std::string::npos;
  const bool mono = fixed || f.find("Mono") != std::string::npos;
  const BYTE family = mono ? FF_MODERN : serif ? FF_ROMAN : FF_SWISS;
  // The platform's quirk: the "fixed pitch" bit set means variable pitch.
  constexpr BYTE kVariable = 0x01, kTrueType = 0x04;
  return static_cast<BYTE>(family | kTrueType | (fixed ? 0 : kVariable));
}

INT Clamp16(int v) { return static_cast<INT>(std::clamp(v, -32768, 32767)); }

}  // namespace

Font::Font(const Choice& choice, std::unique_ptr<Face> face, int emPixels, int weight, bool madeUpItalic,
           const LOGFONT& lf)
    : choice_(choice), face_(std::move(face)), em_(emPixels) {
  tm_.tmWeight = Clamp16(weight);
  tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // This must come before the made-up italic, since Measure sets tmItalic from the chosen face and
  // would overwrite it. The fallback line positions below also need the height and ascent it fills
  // in.
  Measure();
  if (madeUpItalic) tm_.tmItalic = 1;
  // Without the face's own, the lines go where the platform's fonts usually have them.
  const CellMetrics* cell = face_ ? &face_->Cell() : nullptr;
  underline_ = cell && cell->underline ? *cell->underline
                                       : Rule{std::min(tm_.tmAscent + 1, tm_.tmHeight - 1), std::max(1, em_ / 14)};
  strike_ = cell && cell->strike ? *cell->strike
                                 : Rule{tm_.tmAscent - (tm_.tmAscent + 2) / 3, std::max(1, em_ / 14)};
}

Font::~Font() = default;

void Font::Measure() {
  // Estimates for a font with no face: the em plus an eighth of it, rounded up. An em of 16 gives
  // a height of 18, an ascent of 16 and a descent of 2; the advances all stay 0.
  int height = em_ + (em_ + 7) / 8;
  int ascent = em_;
  int lineSkip = height;
  bool fixed = false;
  if (face_) {
    const CellMetrics& cell = face_->Cell();
    height = cell.height;
    ascent = cell.ascent;
    lineSkip = cell.lineSkip;
    fixed = cell.fixedPitch;
    for (int c = 0; c < 256; ++c) {
      advance_[static_cast<size_t>(c)] = face_->Advance(ansi::ToUnicode(static_cast<uint8_t>(c))).value_or(0);
    }
  }

  int letters = 0;
  for (int c = 'a'; c <= 'z'; ++c) letters += advance_[static_cast<size_t>(c)] + advance_[static_cast<size_t>(c - 0x20)];
  int widest = 0;
  for (int c = 0x20; c < 256; ++c) widest = std::max(widest, advance_[static_cast<size_t>(c)]);

  tm_.tmHeight = Clamp16(height);
  tm_.tmAscent = Clamp16(ascent);
  tm_.tmDescent = Clamp16(height - ascent);
  tm_.tmInternalLeading = Clamp16(std::max(0, height - em_));
  tm_.tmExternalLeading = Clamp16(std::max(0, lineSkip - height));
  // The mean advance of the 52 letters a-z and A-Z, rounded to the nearest: a sum of 338 gives 364
  // / 52 = 7.
  tm_.tmAveCharWidth = Clamp16((letters + 26) / 52);
  tm_.tmMaxCharWidth = Clamp16(widest);
  tm_.tmItalic = choice_.italic ? 1 : 0;
  tm_.tmFirstChar = 0x20;
  tm_.tmLastChar = 0xFF;
  tm_.tmDefaultChar = 0x1F;
  tm_.tmBreakChar = 0x20;
  tm_.tmPitchAndFamily = PitchAndFamilyOf(choice_, fixed);
  tm_.tmCharSet = ANSI_CHARSET;
  tm_.tmOverhang = 0;
  tm_.tmDigitizedAspectX = 96;
  tm_.tmDigitizedAspectY = 96;
}

// An empty glyph fills its slot too, so a blank character is not drawn again. The reference points
// into this Font and lasts only as long as it does.
const Glyph& Font::GlyphOf(uint8_t ch) {
  std::optional<Glyph>& slot = glyphs_[ch];
  if (slot) return *slot;
  // NUL draws nothing, not even the missing-glyph box.
  slot.emplace(face_ && ch != 0 ? face_->Draw(ansi::ToUnicode(ch)) : Glyph{});
  return *slot;
}

std::shared_ptr<Font> Realize(const LOGFONT& lf) {
  const Request request = ReadRequest(lf);
  const Choice& choice = Choose(request);
  // A negative height is the em size itself; a positive one is a cell height that the em must fit
  // into. The value is widened before it is negated, so -32768 can't overflow.
  int em = lf.lfHeight < 0 ? -static_cast<int>(lf.lfHeight)
                           : EmForCell(choice, lf.lfHeight > 0 ? lf.lfHeight : kDefaultCellHeight);
  em = std::clamp(em, 1, kMaxEmPixels);
  // A family without the weight or slant asked for gets it drawn.
  const bool boldOn = request.weight >= FW_SEMIBOLD && choice.weight < FW_SEMIBOLD;
  const bool italicOn = request.italic && !choice.italic;

  // A width asks for that average character width: the face is stretched.
  int hdpi = 72;
  if (lf.lfWidth != 0) {
    LOGFONT natural = lf;
    natural.lfWidth = 0;
    // With the width cleared, this inner call can't recurse again. It yields the unstretched font
    // at the same height, whose average width is the base for the ratio.
    const int average = Realize(natural)->Metrics().tmAveCharWidth;
    const int want = std::abs(static_cast<int>(lf.lfWidth));
    // 72 means no stretch. A wanted width of 9 over a natural 6 gives (648 + 3) / 6 = 108, one and
    // a half times as wide. The clamp allows an eighth to eight times, and a font without advances
    // averages 0 and is left unstretched.
    if (average > 0) hdpi = std::clamp((72 * want + average / 2) / average, 9, 72 * 8);
  }

  // Built from what the request resolved to, not from the LOGFONT, so a cell height and an em size
  // that come out the same share one entry.
  const Key key{choice.file, choice.index, em, hdpi, boldOn, italicOn, lf.lfUnderline != 0, lf.lfStrikeOut != 0};
  auto& fonts = cache().fonts;
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;

  std::unique_ptr<Face> face = Face::Open(choice.file, choice.index);
  if (face && !face->SetSize(em, hdpi)) face.reset();
  if (face) face->SetSynthetic(boldOn, italicOn);
  const int weight = boldOn ? request.weight : choice.weight;
  auto font = std::make_shared<Font>(choice, std::move(face), em, weight, italicOn, lf);
  Trim();
  fonts.emplace(key, font);
  return font;
}

}  // namespace win16::gdi::fonts
