#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win16::gdi {
namespace {

// Larger windows are drawn only up to this size; it bounds the memory one
// CreateWindow can ask for.
constexpr int kMaxSide = 8192;

int ClampSide(int v) { return std::clamp(v, 0, kMaxSide); }

constexpr size_t kTilePixels = static_cast<size_t>(Surface::kTile) * Surface::kTile;

// Each channel (s * a + d * (255 - a) + 127) / 255, rounded to the nearest.
// Red and blue are worked in the two 16-bit halves of one word and green
// alone; (t + 1 + (t >> 8)) >> 8 is t / 255 exactly for every t below 65536,
// which a channel's sum (at most 65152) always is.
uint32_t Mix(uint32_t dst, uint32_t src, uint32_t a) {
  const uint32_t b = 255u - a;
  uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * b + 0x7F007Fu;
  rb = ((rb + 0x10001u + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * b + 0x7Fu;
  g = ((g + 1u + (g >> 8)) >> 8) & 0xFFu;
  return rb | (g << 8);
}


// A mask's row over pixels that lie in one row of memory; whether any coverage
// was non-zero (only then may a pixel have changed).
bool BlendSpan(uint32_t* row, const uint8_t* coverage, int count, uint32_t colour) {
  uint32_t ink = 0;
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, every channel in a 16-bit lane, with no branch on
  // the coverage: Mix gives the pixel back unchanged at 0 and the colour at
  // 255, so the same arithmetic serves every pixel and the result is Mix's.
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  const __m128i ink4 = _mm_set1_epi32(static_cast<int>(colour));
  auto four = [&](int at) {
    uint32_t cov;
    std::memcpy(&cov, coverage + at, sizeof cov);
    if (cov == 0) return;  // no ink under these four: not even read
    ink |= cov;
    if (cov == 0xFFFFFFFFu) {  // solid ink: the colour itself
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), ink4);
      return;
    }
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(cov));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each coverage byte once for each channel of its pixel
    const __m128i alo = _mm_unpacklo_epi8(a, zero);
    const __m128i ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    auto mix = [&](__m128i d, __m128i c) {
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(src, c), _mm_mullo_epi16(d, _mm_sub_epi16(full, c)));
      t = _mm_add_epi16(t, half);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(dst, zero), alo);
    const __m128i hi = mix(_mm_unpackhi_epi8(dst, zero), ahi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
  };
  const __m128i solid = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; i + 16 <= count; i += 16) {
    // A glyph's rows are mostly nothing or solid ink: sixteen pixels of
    // either at once, the edges between them four at a time.
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, solid)) == 0xFFFF) {
      ink = 1;
      for (int k = 0; k < 16; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + k), ink4);
      continue;
    }
    for (int k = 0; k < 16; k += 4) four(i + k);
  }
  for (; i + 4 <= count; i += 4) four(i);
#endif
  for (; i < count; ++i) {
    const uint8_t a = coverage[i];
    if (a == 0) continue;  // no ink here: the pixel is neither read nor written
    ink |= a;
    row[i] = a == 255 ? colour : Mix(row[i], colour, a);
  }
  return ink != 0;
}

bool AnyInk(const uint8_t* coverage, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {  // eight at once: most rows of a glyph's box hold ink
    uint64_t word;
    std::memcpy(&word, coverage + i, sizeof word);
    if (word) return true;
  }
  for (; i < count; ++i) {
    if (coverage[i]) return true;
  }
  return false;
}


// A mask's row into a one-colour tile's row of the same colour: exact
// where the pixel is black or the ink solid, as Mix would give it. -1, with
// nothing changed, when some ink is partial over a pixel already lit: Mix's
// result there need not be the colour by any coverage. Else whether any
// coverage was non-zero.
int MergeOne(uint8_t* row, const uint8_t* coverage, int count) {
  // Merged as it is looked at, in one pass; the row as it was comes back
  // from a copy on a clash, which is rare: glyphs seldom overlap.
  uint8_t before[Surface::kTile];
  std::memcpy(before, row, static_cast<size_t>(count));
  bool clash = false;
  uint8_t ink = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i solid = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i clashes = zero, inks = zero;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i none = _mm_cmpeq_epi8(a, zero);
    // Lit, and partial ink over it.
    const __m128i fine = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(d, zero), none), _mm_cmpeq_epi8(a, solid));
    clashes = _mm_or_si128(clashes, _mm_andnot_si128(fine, solid));
    inks = _mm_or_si128(inks, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_or_si128(_mm_and_si128(d, none), a));
  }
  clash = _mm_movemask_epi8(_mm_cmpeq_epi8(clashes, zero)) != 0xFFFF;
  ink = _mm_movemask_epi8(_mm_cmpeq_epi8(inks, zero)) != 0xFFFF;
#endif
  for (; i < count; ++i) {
    const uint8_t a = coverage[i];
    clash |= (row[i] != 0) & (a != 0) & (a != 255);
    ink |= a;
    if (a) row[i] = a;
  }
  if (clash) {
    std::memcpy(row, before, static_cast<size_t>(count));
    return -1;
  }
  return ink != 0;
}

// A one-colour tile's row read: coverage a as shade[a] (Mix over black),
// sixteen pixels of nothing or of solid ink at once, the rest worked out
// four at a time with Mix's own arithmetic.
void Shade(uint32_t* out, const uint8_t* coverage, int count, const uint32_t* shade) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i solid = _mm_set1_epi8(static_cast<char>(0xFF));
  const __m128i colour = _mm_set1_epi32(static_cast<int>(shade[255]));
  const __m128i src = _mm_unpacklo_epi8(colour, zero);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  auto mix = [&](__m128i a) {  // a: each pixel's coverage in its four 16-bit lanes
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(src, a), half);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
    const __m128i* fill = nullptr;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero)) == 0xFFFF) fill = &zero;
    else if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, solid)) == 0xFFFF) fill = &colour;
    if (fill) {
      for (int k = 0; k < 16; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k), *fill);
      continue;
    }
    const __m128i lo = _mm_unpacklo_epi8(a, a), hi = _mm_unpackhi_epi8(a, a);  // each byte twice
    const __m128i quads[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                              _mm_unpackhi_epi16(hi, hi)};  // each byte four times: once a channel
    for (int k = 0; k < 4; ++k) {
      const __m128i p = _mm_packus_epi16(mix(_mm_unpacklo_epi8(quads[k], zero)), mix(_mm_unpackhi_epi8(quads[k], zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4 * k), p);
    }
  }
#endif
  for (; i < count; ++i) out[i] = shade[coverage[i]];
}

}  // namespace

Box Box::Intersect(const Box& o) const {
  Box r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.Empty()) return {};
  return r;
}

Box Box::Union(const Box& o) const {
  if (Empty()) return o;
  if (o.Empty()) return *this;
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

Surface::Surface(int width, int height)
    : width_(ClampSide(width)),
      height_(ClampSide(height)),
      cols_((width_ + kTile - 1) / kTile),
      rows_((height_ + kTile - 1) / kTile),
      tiles_(std::make_unique<Tile[]>(static_cast<size_t>(cols_) * static_cast<size_t>(rows_))),
      rowStamp_(static_cast<size_t>(rows_), 0),
      rowLit_(static_cast<size_t>(rows_), 0) {}

Box Surface::TileBox(int tx, int ty) const {
  return Box{tx * kTile, ty * kTile, std::min(width_, (tx + 1) * kTile), std::min(height_, (ty + 1) * kTile)};
}

const uint8_t* Surface::RowOf(const Tile& t, int y) {
  if (!t.bands) return nullptr;
  const uint8_t* band = (*t.bands)[static_cast<size_t>(y / kBand)].get();
  return band ? band + static_cast<size_t>((y % kBand) * kTile) * t.BytesPerPixel() : nullptr;
}

uint8_t* Surface::MakeRow(Tile& t, int y) {
  std::unique_ptr<uint8_t[]>& band = (*t.bands)[static_cast<size_t>(y / kBand)];
  if (!band) band = Reuse(t.One() ? spareOne_ : spareRgb_, t.BytesPerPixel());
  return band.get() + static_cast<size_t>((y % kBand) * kTile) * t.BytesPerPixel();
}

std::unique_ptr<uint8_t[]> Surface::Reuse(std::vector<Spare>& spare, size_t pixelBytes) {
  if (spare.empty()) return std::unique_ptr<uint8_t[]>(new uint8_t[kTilePixels / kBands * pixelBytes]());
  Spare s = std::move(spare.back());
  spare.pop_back();
  // Only its old ink can be other than black.
  const size_t width = static_cast<size_t>(s.ink.right - s.ink.left) * pixelBytes;
  for (int y = s.ink.top; y < s.ink.bottom; ++y) {
    std::memset(s.data.get() + static_cast<size_t>(y * kTile + s.ink.left) * pixelBytes, 0, width);
  }
  return std::move(s.data);
}

void Surface::Spend(std::array<std::unique_ptr<uint8_t[]>, kBands>& bands, const TileBox8& ink,
                    std::vector<Spare>& spare) {
  for (int b = 0; b < kBands; ++b) {
    std::unique_ptr<uint8_t[]>& band = bands[static_cast<size_t>(b)];
    if (!band || spare.size() >= kSpare) continue;
    // The tile's ink within the band's rows.
    const Box part = Box(ink).Intersect({0, b * kBand, kTile, (b + 1) * kBand}).Offset(0, -b * kBand);
    spare.push_back({std::move(band), part});
  }
}

void Surface::Light(Tile& t, uint32_t colour) {
  t.bands = std::make_unique<std::array<std::unique_ptr<uint8_t[]>, kBands>>();
  t.colour = colour;
  t.ink = {};
  ++rowLit_[TileRow(t)];
}

void Surface::ToRgb(Tile& t) {
  if (!t.bands) return Light(t, kFullColour);
  if (!t.One()) return;
  // Something else than its colour comes: each pixel as its colour mixed
  // over black, which is what it showed.
  std::unique_ptr<std::array<std::unique_ptr<uint8_t[]>, kBands>> one = std::move(t.bands);
  const uint32_t colour = t.colour;
  t.bands = std::make_unique<std::array<std::unique_ptr<uint8_t[]>, kBands>>();  // lit still
  t.colour = kFullColour;
  const TileBox8 ink = t.ink;
  const int w = ink.right - ink.left;
  for (int y = ink.top; y < ink.bottom; ++y) {
    const uint8_t* band = (*one)[static_cast<size_t>(y / kBand)].get();
    if (!band) continue;
    BlendSpan(MakeRgbRow(t, y) + ink.left, band + (y % kBand) * kTile + ink.left, w, colour);
  }
  Spend(*one, ink, spareOne_);
}

void Surface::Unlit(Tile& t) {
  if (t.bands) {
    Spend(*t.bands, t.ink, t.One() ? spareOne_ : spareRgb_);
    --rowLit_[TileRow(t)];
  }
  t.bands.reset();
  t.ink = {};
}

void Surface::Inked(Tile& t, const Box& box, int tileLeft, int tileTop) {
  t.ink = Box(t.ink).Union(box.Offset(-tileLeft, -tileTop));
}

void Surface::Moved(const Box& box) {
  const Box b = box.Intersect(Bounds());
  if (b.Empty()) return;
  for (int ty = b.top / kTile; ty <= (b.bottom - 1) / kTile; ++ty)
    for (int tx = b.left / kTile; tx <= (b.right - 1) / kTile; ++tx) Changed(tiles_[static_cast<size_t>(ty * cols_ + tx)]);
}

void Surface::Lay(Stamp stamp, const std::vector<Overlap>& overlaps) {
  const Box inside = stamp.box.Intersect(Bounds());
  stamp.maskX += inside.left - stamp.box.left;
  stamp.maskY += inside.top - stamp.box.top;
  stamp.box = inside;
  if (laid_) Reach(laid_->stamp.box);  // one laid at a time: the one before goes into the tiles
  if (stamp.box.Empty() || !stamp.mask) return;
  stamp.colour &= 0xFFFFFFu;
  auto laid = std::make_unique<Laid>();
  for (const Overlap& o : overlaps) {
    if (!stamp.box.Contains(o.x, o.y)) continue;
    uint32_t v = 0;
    for (const uint8_t a : o.coverage) v = a == 255 ? stamp.colour : Mix(v, stamp.colour, a);
    laid->at.emplace_back(o.x, o.y);
    laid->xrgb.push_back(v);
  }
  laid->stamp = std::move(stamp);
  laid_ = std::move(laid);
  Moved(laid_->stamp.box);
}

void Surface::Reach(const Box& box, bool blackOverAll) {
  if (!laid_ || box.Intersect(laid_->stamp.box).Empty()) return;
  std::unique_ptr<Laid> laid = std::move(laid_);
  const Stamp& s = laid->stamp;
  if (blackOverAll && box.Intersect(s.box).left == s.box.left && box.Intersect(s.box).top == s.box.top &&
      box.Intersect(s.box).right == s.box.right && box.Intersect(s.box).bottom == s.box.bottom) {
    Moved(s.box);  // black again, as the fill leaves it
    return;
  }
  // Into the tiles, which are black under it, as blending it would have:
  // a tile of the mask at a time.
  const Box part = s.box.Offset(s.maskX - s.box.left, s.maskY - s.box.top);
  uint8_t coverage[kTilePixels];
  s.mask->ForEachInk([&](const Box&, const Box& ink) {
    const Box in = ink.Intersect(part);
    if (in.Empty()) return;
    const int w = in.right - in.left;
    s.mask->ReadCoverage(in, coverage, static_cast<size_t>(w));
    BlendMask(in.Offset(s.box.left - s.maskX, s.box.top - s.maskY), coverage, static_cast<size_t>(w), s.colour);
  });
  for (size_t i = 0; i < laid->at.size(); ++i) SetPixel(laid->at[i].first, laid->at[i].second, laid->xrgb[i]);
}

uint32_t Surface::Pixel(int x, int y) const {
  if (!Bounds().Contains(x, y)) return 0;
  if (laid_ && laid_->stamp.box.Contains(x, y)) {
    for (size_t i = 0; i < laid_->at.size(); ++i)
      if (laid_->at[i] == std::pair<int, int>{x, y}) return laid_->xrgb[i];
    const uint8_t a = static_cast<uint8_t>(laid_->stamp.mask->Pixel(x - laid_->stamp.box.left + laid_->stamp.maskX,
                                                                    y - laid_->stamp.box.top + laid_->stamp.maskY));
    return a == 0 ? 0 : a == 255 ? laid_->stamp.colour : Mix(0, laid_->stamp.colour, a);
  }
  const Tile& t = TileAt(x, y);
  const uint8_t* row = RowOf(t, y % kTile);
  if (!row || !t.ink.Offset(x - x % kTile, y - y % kTile).Contains(x, y)) return 0;  // as every read: black outside the ink
  if (!t.One()) return reinterpret_cast<const uint32_t*>(row)[x % kTile];
  const uint8_t a = row[x % kTile];
  return a == 0 ? 0 : a == 255 ? t.colour : Mix(0, t.colour, a);
}

void Surface::SetPixel(int x, int y, uint32_t xrgb) {
  if (!Bounds().Contains(x, y)) return;
  Reach({x, y, x + 1, y + 1});
  Tile& t = TileAt(x, y);
  xrgb &= 0xFFFFFFu;
  if (!t.bands) {
    if (xrgb == 0) return;  // black already
    Light(t, xrgb);
  }
  const int ty = y % kTile, tx = x % kTile;
  if (!(t.One() && (xrgb == 0 || xrgb == t.colour))) ToRgb(t);
  if (xrgb == 0 && !RowOf(t, ty)) return;  // black already
  uint8_t* row = MakeRow(t, ty);
  if (t.One()) row[tx] = xrgb ? 255 : 0;
  else reinterpret_cast<uint32_t*>(row)[tx] = xrgb;
  if (xrgb) Inked(t, {x, y, x + 1, y + 1}, x - tx, y - ty);
  Changed(t);
}

void Surface::Fill(const Box& box, uint32_t xrgb) {
  const Box b = box.Intersect(Bounds());
  if (b.Empty()) return;
  xrgb &= 0xFFFFFFu;
  Reach(b, xrgb == 0);
  for (int ty = b.top / kTile; ty <= (b.bottom - 1) / kTile; ++ty) {
    if (xrgb == 0 && rowLit_[static_cast<size_t>(ty)] == 0) continue;  // black over black: nothing to do
    for (int tx = b.left / kTile; tx <= (b.right - 1) / kTile; ++tx) {
      Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
      if (xrgb == 0 && !t.bands) continue;
      const Box tile = TileBox(tx, ty);
      const Box part = b.Intersect(tile);
      const bool whole =
          part.left == tile.left && part.top == tile.top && part.right == tile.right && part.bottom == tile.bottom;
      if (xrgb == 0) {
        if (whole) {
          Unlit(t);  // all black again: the tile holds no memory
          Changed(t);
          continue;
        }
      } else if (!t.bands || (whole && !(t.One() && t.colour == xrgb))) {
        if (t.bands) Unlit(t);  // all of it this colour now, whatever it held
        Light(t, xrgb);
      }
      if (!(t.One() && (xrgb == 0 || xrgb == t.colour))) ToRgb(t);
      const int w = part.right - part.left;
      const size_t at = static_cast<size_t>(part.left - tile.left);
      for (int y = part.top - tile.top; y < part.bottom - tile.top; ++y) {
        if (xrgb == 0 && !RowOf(t, y)) continue;  // a band that holds nothing is black
        uint8_t* row = MakeRow(t, y);
        if (t.One()) std::memset(row + at, xrgb ? 255 : 0, static_cast<size_t>(w));
        else std::fill_n(reinterpret_cast<uint32_t*>(row) + at, w, xrgb);
      }
      if (xrgb) Inked(t, part, tile.left, tile.top);
      Changed(t);
    }
  }
}

void Surface::Blend(int x, int y, uint32_t xrgb, uint8_t coverage) { BlendMask({x, y, x + 1, y + 1}, &coverage, 1, xrgb); }

bool Surface::BlendInto(Tile& t, const Box& tile, const Box& part, const uint8_t* rows, size_t stride,
                        uint32_t colour) {
  const int n = part.right - part.left;
  const size_t at = static_cast<size_t>(part.left - tile.left);
  // Where the tile is black still, the mask is what it holds after.
  const Box lit = t.ink.Offset(tile.left, tile.top);
  const bool besideLit = t.ink.Empty() || part.right <= lit.left || part.left >= lit.right;
  bool any = false;
  // The rows written so far go into the ink before the tile turns to full
  // colour, which converts only what the ink box holds.
  int first = -1, last = -1;
  auto told = [&] {
    if (first >= 0) Inked(t, {part.left, first, part.right, last + 1}, tile.left, tile.top);
    first = -1;
  };
  for (int y = part.top; y < part.bottom; ++y, rows += stride) {
    // No ink in the row changes nothing, and makes no band.
    if (!AnyInk(rows, n)) continue;
    const int row = y - tile.top;
    int ink = -1;
    if (t.One() && t.colour == colour) {
      uint8_t* into = RowOf(t, row);
      if (!into || besideLit || y < lit.top || y >= lit.bottom) {
        std::memcpy(MakeRow(t, row) + at, rows, static_cast<size_t>(n));
        ink = 1;
      } else {
        ink = MergeOne(into + at, rows, n);
      }
    }
    if (ink < 0) {
      told();
      ToRgb(t);
      ink = BlendSpan(MakeRgbRow(t, row) + at, rows, n, colour);
    }
    if (!ink) continue;
    if (first < 0) first = y;
    last = y;
    any = true;
  }
  told();
  return any;
}

void Surface::BlendMask(const Box& box, const uint8_t* mask, size_t stride, uint32_t xrgb) {
  const Box b = box.Intersect(Bounds());
  if (b.Empty() || !mask) return;
  Reach(b);
  mask += static_cast<size_t>(b.top - box.top) * stride + static_cast<size_t>(b.left - box.left);
  const uint32_t colour = xrgb & 0xFFFFFFu;
  for (int ty = b.top / kTile; ty <= (b.bottom - 1) / kTile; ++ty) {
    for (int tx = b.left / kTile; tx <= (b.right - 1) / kTile; ++tx) {
      Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
      const Box tile = TileBox(tx, ty);
      Box part = b.Intersect(tile);
      const int n = part.right - part.left;
      const uint8_t* rows = mask + static_cast<size_t>(part.top - b.top) * stride + static_cast<size_t>(part.left - b.left);
      if (!t.bands) {
        // A black tile is made only for ink: the rows above the first are skipped.
        while (part.top < part.bottom && !AnyInk(rows, n)) {
          ++part.top;
          rows += stride;
        }
        if (part.Empty()) continue;
        Light(t, colour);
      }
      if (BlendInto(t, tile, part, rows, stride, colour)) Changed(t);
    }
  }
}

void Surface::Resize(int width, int height) {
  if (laid_) Reach(laid_->stamp.box);
  Surface next(width, height);
  const Box keep = Bounds().Intersect(next.Bounds());
  ForEachInk([&](const Box&, const Box& ink) {
    const Box part = ink.Intersect(keep);
    if (part.Empty()) return;
    for (int y = part.top; y < part.bottom; ++y) {
      for (int x = part.left; x < part.right; ++x) next.SetPixel(x, y, Pixel(x, y));
    }
  });
  const uint64_t generation = generation_;
  *this = std::move(next);
  generation_ = generation + 1;
  // Every tile is new to a display that showed the old size.
  for (size_t i = 0; i < static_cast<size_t>(cols_) * static_cast<size_t>(rows_); ++i) tiles_[i].stamp = generation_;
  std::fill(rowStamp_.begin(), rowStamp_.end(), generation_);
}

template <typename Fn>
void Surface::ForEachSpan(const Box& box, size_t stride, Fn&& fn) const {
  const Box b = box.Intersect(Bounds());
  if (b.Empty()) return;
  for (int ty = b.top / kTile; ty <= (b.bottom - 1) / kTile; ++ty) {
    for (int tx = b.left / kTile; tx <= (b.right - 1) / kTile; ++tx) {
      const Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
      const Box tile = TileBox(tx, ty);
      const Box part = b.Intersect(tile);
      const Box ink = t.bands ? t.ink.Offset(tile.left, tile.top).Intersect(part) : Box{};
      const int n = part.right - part.left;
      for (int y = part.top; y < part.bottom; ++y) {
        const size_t at = static_cast<size_t>(y - box.top) * stride + static_cast<size_t>(part.left - box.left);
        const uint8_t* row = y >= ink.top && y < ink.bottom ? RowOf(t, y - tile.top) : nullptr;
        if (!row) {
          fn(t, nullptr, at, n, 0, 0);
          continue;
        }
        fn(t, row + static_cast<size_t>(ink.left - tile.left) * t.BytesPerPixel(), at, n, ink.left - part.left,
           ink.right - part.left);
      }
    }
  }
}

void Surface::Read(const Box& box, uint32_t* out, size_t stride) const {
  ForEachSpan(box, stride, [&](const Tile& t, const uint8_t* ink, size_t at, int n, int from, int to) {
    uint32_t* row = out + at;
    std::memset(row, 0, static_cast<size_t>(from) * 4);
    if (ink && t.One()) Shade(row + from, ink, to - from, Shades(t.colour));
    else if (ink) std::memcpy(row + from, ink, static_cast<size_t>(to - from) * 4);
    std::memset(row + to, 0, static_cast<size_t>(n - to) * 4);
  });
  // A laid mask lies over black tiles: it is what shows there.
  const Box over = laid_ ? laid_->stamp.box.Intersect(box).Intersect(Bounds()) : Box{};
  if (over.Empty()) return;
  const uint32_t* shades = Shades(laid_->stamp.colour);
  const size_t w = static_cast<size_t>(over.right - over.left);
  scratch_.resize(w);  // a row at a time: the text can be a good part of the screen
  for (int y = over.top; y < over.bottom; ++y) {
    laid_->stamp.mask->ReadCoverage(InMask({over.left, y, over.right, y + 1}), scratch_.data(), w);
    Shade(out + static_cast<size_t>(y - box.top) * stride + static_cast<size_t>(over.left - box.left), scratch_.data(),
          static_cast<int>(w), shades);
  }
  for (size_t i = 0; i < laid_->at.size(); ++i) {
    const auto [x, y] = laid_->at[i];
    if (over.Contains(x, y)) out[static_cast<size_t>(y - box.top) * stride + static_cast<size_t>(x - box.left)] = laid_->xrgb[i];
  }
}

bool Surface::OneColour(const Box& box, uint32_t* colour) const {
  const Box b = box.Intersect(Bounds());
  *colour = 0;
  bool found = false;
  for (int ty = b.top / kTile; !b.Empty() && ty <= (b.bottom - 1) / kTile; ++ty) {
    for (int tx = b.left / kTile; tx <= (b.right - 1) / kTile; ++tx) {
      const Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
      const Box tile = TileBox(tx, ty);
      if (!t.bands || t.ink.Offset(tile.left, tile.top).Intersect(b).Empty()) continue;  // black here
      if (!t.One() || (found && t.colour != *colour)) return false;
      *colour = t.colour;
      found = true;
    }
  }
  if (laid_ && !laid_->stamp.box.Intersect(b).Empty()) {
    for (const auto& [x, y] : laid_->at)
      if (b.Contains(x, y)) return false;  // full colour there
    if (found && laid_->stamp.colour != *colour) return false;
    *colour = laid_->stamp.colour;
  }
  return true;
}

void Surface::ReadCoverage(const Box& box, uint8_t* out, size_t stride) const {
  ForEachSpan(box, stride, [&](const Tile& t, const uint8_t* ink, size_t at, int n, int from, int to) {
    uint8_t* row = out + at;
    // A full-colour tile's ink is none of one colour: by OneColour, never asked for.
    if (!ink || !t.One()) from = to = 0;
    std::memset(row, 0, static_cast<size_t>(from));
    if (to > from) std::memcpy(row + from, ink, static_cast<size_t>(to - from));
    std::memset(row + to, 0, static_cast<size_t>(n - to));
  });
  const Box over = laid_ ? laid_->stamp.box.Intersect(box).Intersect(Bounds()) : Box{};
  if (!over.Empty())
    laid_->stamp.mask->ReadCoverage(
        InMask(over), out + static_cast<size_t>(over.top - box.top) * stride + static_cast<size_t>(over.left - box.left), stride);
}

const uint32_t* Surface::Shades(uint32_t colour) const {
  if (!shadesMade_ || shadesOf_ != colour) {
    for (uint32_t a = 0; a < 256; ++a) shades_[a] = Mix(0, colour, a);
    shadesOf_ = colour;
    shadesMade_ = true;
  }
  return shades_.data();
}

size_t Surface::LitTiles() const {
  size_t n = 0;
  for (size_t i = 0; i < static_cast<size_t>(cols_) * static_cast<size_t>(rows_); ++i) n += tiles_[i].bands != nullptr;
  return n;
}

size_t Surface::PixelBytes() const {
  size_t bytes = 0;
  for (size_t i = 0; i < static_cast<size_t>(cols_) * static_cast<size_t>(rows_); ++i) {
    const Tile& t = tiles_[i];
    if (!t.bands) continue;
    for (const std::unique_ptr<uint8_t[]>& band : *t.bands) bytes += band ? kTilePixels / kBands * t.BytesPerPixel() : 0;
  }
  return bytes;
}

}  // namespace win16::gdi
