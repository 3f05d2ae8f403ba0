#include "platform/gdi/fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/gdi/charset.h"
#include "platform/gdi/surface.h"

namespace win16::gdi::fonts {

struct Font::Engine {
  explicit Engine(TTF_Font* f) : ttf(f) {}
  ~Engine() {
    if (ttf) TTF_CloseFont(ttf);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  TTF_Font* ttf;
};

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};

// FreeType is started once and kept for the process.
bool TtfReady() {
  static const bool ready = TTF_Init() == 0;
  return ready;
}

// Vertical resolution 72 makes the size in points the size in pixels to the em.
TTF_Font* Open(const Choice& c, int em, int hdpi) {
  if (c.file.empty() || !TtfReady()) return nullptr;
  return TTF_OpenFontIndexDPI(c.file.c_str(), em, c.index, static_cast<unsigned>(hdpi), 72);
}

// An SDL_ttf rendering as ARGB8888, whose alpha is the coverage.
struct ArgbImage {
  SDL_Surface* s = nullptr;
  explicit ArgbImage(SDL_Surface* in) {
    if (in && in->format->format != SDL_PIXELFORMAT_ARGB8888) {
      s = SDL_ConvertSurfaceFormat(in, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(in);
    } else {
      s = in;
    }
  }
  ~ArgbImage() {
    if (s) SDL_FreeSurface(s);
  }
  ArgbImage(const ArgbImage&) = delete;
  ArgbImage& operator=(const ArgbImage&) = delete;
  uint8_t Alpha(int x, int y) const {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
  }
};

// The rows that SDL_ttf's own underline or strike-out covers, found by
// drawing a space in that style: the font file's own position and thickness.
std::optional<Rule> ProbeRule(TTF_Font* f, int style) {
  TTF_SetFontStyle(f, style);
  ArgbImage img(TTF_RenderUTF8_Blended(f, " ", kWhite));
  TTF_SetFontStyle(f, TTF_STYLE_NORMAL);
  if (!img.s) return std::nullopt;
  int first = -1, last = -1;
  for (int y = 0; y < img.s->h; ++y) {
    for (int x = 0; x < img.s->w; ++x) {
      if (img.Alpha(x, y) > 127) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  if (first < 0) return std::nullopt;
  return Rule{first, last - first + 1};
}

using Key = std::tuple<std::string, int, int, int, bool, bool, bool, bool>;

struct Cache {
  std::map<Key, std::shared_ptr<Font>> fonts;
  std::map<std::tuple<std::string, int, int>, int> emForCell;
  std::map<std::pair<std::string, int>, TTF_Font*> probes;  // one resizable face per file, for sizing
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
  std::erase_if(fonts, [](const auto& entry) { return entry.second.use_count() == 1; });
}

// The largest em size whose cell (ascent + descent) fits in `cell` pixels.
int EmForCell(const Choice& c, int cell) {
  const auto key = std::make_tuple(c.file, c.index, cell);
  if (auto it = cache().emForCell.find(key); it != cache().emForCell.end()) return it->second;
  int em = std::clamp(cell * 7 / 8, 1, kMaxEmPixels);
  TTF_Font*& probe = cache().probes[{c.file, c.index}];
  if (!probe) probe = Open(c, em, 72);
  if (probe) {
    auto heightAt = [&](int size) {
      TTF_SetFontSizeDPI(probe, size, 72, 72);
      return TTF_FontHeight(probe);
    };
    while (em > 1 && heightAt(em) > cell) --em;
    while (em < kMaxEmPixels && heightAt(em + 1) <= cell) ++em;
  }
  cache().emForCell.emplace(key, em);
  return em;
}

BYTE PitchAndFamilyOf(const Choice& c, bool fixed) {
  const std::string& f = c.family;
  const bool serif = f.find("Serif") != std::string::npos && f.find("Sans") == std::string::npos;
  const bool mono = fixed || f.find("Mono") != std::string::npos;
  const BYTE family = mono ? FF_MODERN : serif ? FF_ROMAN : FF_SWISS;
  // The platform's quirk: the "fixed pitch" bit set means variable pitch.
  constexpr BYTE kVariable = 0x01, kTrueType = 0x04;
  return static_cast<BYTE>(family | kTrueType | (fixed ? 0 : kVariable));
}

INT Clamp16(int v) { return static_cast<INT>(std::clamp(v, -32768, 32767)); }

}  // namespace

Font::Font(const Choice& choice, std::unique_ptr<Engine> engine, int emPixels, int weight, int synthetic,
           const LOGFONT& lf)
    : choice_(choice), engine_(std::move(engine)), em_(emPixels) {
  tm_.tmWeight = Clamp16(weight);
  tm_.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm_.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  std::optional<Rule> underline, strike;
  if (TTF_Font* f = engine_ ? engine_->ttf : nullptr) {
    // The probes need the plain style; the synthetic one is set before
    // anything is measured or drawn.
    underline = ProbeRule(f, TTF_STYLE_UNDERLINE);
    strike = ProbeRule(f, TTF_STYLE_STRIKETHROUGH);
    TTF_SetFontStyle(f, synthetic);
  }
  Measure();
  if (synthetic & TTF_STYLE_ITALIC) tm_.tmItalic = 1;
  // Without a face, the lines go where the platform's fonts usually have them.
  underline_ = underline.value_or(Rule{std::min(tm_.tmAscent + 1, tm_.tmHeight - 1), std::max(1, em_ / 14)});
  strike_ = strike.value_or(Rule{tm_.tmAscent - (tm_.tmAscent + 2) / 3, std::max(1, em_ / 14)});
}

Font::~Font() = default;

void Font::Measure() {
  TTF_Font* f = engine_ ? engine_->ttf : nullptr;
  int height = em_ + (em_ + 7) / 8;
  int ascent = em_;
  int lineSkip = height;
  bool fixed = false;
  if (f) {
    height = TTF_FontHeight(f);
    ascent = TTF_FontAscent(f);
    lineSkip = TTF_FontLineSkip(f);
    fixed = TTF_FontFaceIsFixedWidth(f) != 0;
    for (int c = 0; c < 256; ++c) {
      int advance = 0;
      if (TTF_GlyphMetrics32(f, AnsiToUnicode(static_cast<uint8_t>(c)), nullptr, nullptr, nullptr, nullptr,
                             &advance) == 0) {
        advance_[static_cast<size_t>(c)] = advance;
      }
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

const Glyph& Font::GlyphOf(uint8_t ch) {
  std::optional<Glyph>& slot = glyphs_[ch];
  if (slot) return *slot;
  slot.emplace();
  TTF_Font* f = engine_ ? engine_->ttf : nullptr;
  if (!f) return *slot;
  const uint32_t cp = AnsiToUnicode(ch);
  int minx = 0, maxy = 0;
  if (TTF_GlyphMetrics32(f, cp, &minx, nullptr, nullptr, &maxy, nullptr) != 0) return *slot;
  ArgbImage img(TTF_RenderGlyph32_Blended(f, cp, kWhite));
  if (!img.s) return *slot;
  // SDL_ttf puts the pen at column -minx when the glyph reaches left of it,
  // and the cell's top at row maxy - ascent when the glyph rises above it.
  const int xstart = std::max(0, -minx);
  const int ystart = std::max(0, maxy - tm_.tmAscent);
  Box ink{img.s->w, img.s->h, 0, 0};
  for (int y = 0; y < img.s->h; ++y) {
    for (int x = 0; x < img.s->w; ++x) {
      if (!img.Alpha(x, y)) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  if (ink.Empty()) return *slot;
  Glyph& g = *slot;
  g.left = ink.left - xstart;
  g.top = ink.top - ystart;
  g.width = ink.right - ink.left;
  g.height = ink.bottom - ink.top;
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      g.coverage[static_cast<size_t>(y * g.width + x)] = img.Alpha(ink.left + x, ink.top + y);
    }
  }
  return g;
}

std::shared_ptr<Font> Realize(const LOGFONT& lf) {
  const Request request = ReadRequest(lf);
  const Choice& choice = Choose(request);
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
    const int average = Realize(natural)->Metrics().tmAveCharWidth;
    const int want = std::abs(static_cast<int>(lf.lfWidth));
    if (average > 0) hdpi = std::clamp((72 * want + average / 2) / average, 9, 72 * 8);
  }

  const Key key{choice.file, choice.index, em, hdpi, boldOn, italicOn, lf.lfUnderline != 0, lf.lfStrikeOut != 0};
  auto& fonts = cache().fonts;
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;

  auto engine = std::make_unique<Font::Engine>(Open(choice, em, hdpi));
  const int weight = boldOn ? request.weight : choice.weight;
  const int synthetic = (boldOn ? TTF_STYLE_BOLD : 0) | (italicOn ? TTF_STYLE_ITALIC : 0);
  auto font = std::make_shared<Font>(choice, std::move(engine), em, weight, synthetic, lf);
  Trim();
  fonts.emplace(key, font);
  return font;
}

}  // namespace win16::gdi::fonts
