// The framebuffer itself: mixing a colour in by coverage, a row at a time as
// glyphs are drawn, against the rounding the layer promises; memory only
// where something is lit, and the changes a display asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gdi/surface.h"

namespace {

using win16::gdi::Box;
using win16::gdi::Surface;

// One channel of `src` over `dst` by `a`, rounded to the nearest.
uint32_t MixChannel(uint32_t dst, uint32_t src, uint32_t a) { return (src * a + dst * (255 - a) + 127) / 255; }

uint32_t Expected(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= MixChannel((dst >> shift) & 0xFF, (src >> shift) & 0xFF, a) << shift;
  return out;
}

// A pseudo-random colour for pixel i, every channel's values reached.
uint32_t Colour(uint32_t i) {
  uint32_t x = i * 2654435761u + 12345u;
  x ^= x >> 13;
  return (x * 2246822519u) & 0xFFFFFFu;
}

void Paint(Surface& s) {
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, Colour(static_cast<uint32_t>(y * s.Width() + x)));
  }
}

TEST(SurfaceBlend, EveryCoverageOverEveryKindOfPixelRoundsToTheNearest) {
  // 256 coverages on each of 64 rows: row y mixes colour c(y) over pixels of
  // every colour, so each lane of the row path meets each coverage.
  Surface s(256, 64);
  Paint(s);
  std::vector<uint8_t> coverage(256);
  for (int i = 0; i < 256; ++i) coverage[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  Surface one(256, 64);  // the same, pixel by pixel
  Paint(one);
  for (int y = 0; y < 64; ++y) {
    const uint32_t src = Colour(1000u + static_cast<uint32_t>(y));
    s.BlendRow(0, y, coverage.data(), 256, src);
    for (int x = 0; x < 256; ++x) one.Blend(x, y, src, static_cast<uint8_t>(x));
  }
  for (int y = 0; y < 64; ++y) {
    const uint32_t src = Colour(1000u + static_cast<uint32_t>(y));
    for (int x = 0; x < 256; ++x) {
      const uint32_t dst = Colour(static_cast<uint32_t>(y * 256 + x));
      ASSERT_EQ(s.Pixel(x, y), Expected(dst, src, static_cast<uint32_t>(x))) << "row, x " << x << " y " << y;
      ASSERT_EQ(one.Pixel(x, y), Expected(dst, src, static_cast<uint32_t>(x))) << "pixel, x " << x << " y " << y;
    }
  }
}

TEST(SurfaceBlend, TextReadBackGivesEveryCoverageRoundedToTheNearest) {
  // Text over black is kept as coverage and mixed only when read: every
  // coverage of colours that reach every channel's values, read whole.
  std::vector<uint8_t> coverage(256);
  for (int i = 0; i < 256; ++i) coverage[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 97 + 3);  // every value
  for (uint32_t n = 0; n < 300; ++n) {
    const uint32_t colour = n < 256 ? n * 0x010101u : Colour(n);
    Surface s(256, 1);
    s.BlendRow(0, 0, coverage.data(), 256, colour);
    std::vector<uint32_t> got(256, 1u);
    s.Read(s.Bounds(), got.data(), got.size());
    for (size_t x = 0; x < 256; ++x) ASSERT_EQ(got[x], Expected(0, colour, coverage[x])) << "colour " << colour << " x " << x;
  }
}

TEST(SurfaceBlend, ARowIsWhatBlendingItsPixelsOneByOneGives) {
  // Rows of every length from 1 to 19 at every start from -5 to the far
  // edge: clipped at both ends, in groups of four and in the odd ones left.
  for (int start = -5; start < 24; ++start) {
    for (int count = 1; count < 20; ++count) {
      Surface row(24, 3), pixel(24, 3);
      Paint(row);
      Paint(pixel);
      std::vector<uint8_t> coverage(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) coverage[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 97 + start * 31) % 256);
      coverage[0] = 255;
      const uint32_t colour = 0xC86432;
      row.BlendRow(start, 1, coverage.data(), count, colour);
      for (int i = 0; i < count; ++i) pixel.Blend(start + i, 1, colour, coverage[static_cast<size_t>(i)]);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 24; ++x) {
          ASSERT_EQ(row.Pixel(x, y), pixel.Pixel(x, y)) << "start " << start << " count " << count << " x " << x;
        }
      }
    }
  }
}

TEST(SurfaceBlend, AMaskIsWhatBlendingItsPixelsOneByOneGivesAcrossTilesAndEdges) {
  // A glyph-like mask: runs of nothing and of solid ink wider than sixteen,
  // soft edges between them, blank rows; put across tile borders and over
  // the surface's edges, over black and over painted pixels.
  constexpr int W = 150, H = 90;
  std::vector<uint8_t> mask(static_cast<size_t>(W * H));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int band = (x + y / 3) % 50;
      uint8_t a = band < 18 ? 0 : band < 38 ? 255 : static_cast<uint8_t>((x * 37 + y * 11) % 256);
      if (y % 29 == 0) a = 0;
      mask[static_cast<size_t>(y * W + x)] = a;
    }
  }
  struct At {
    int x, y;
    bool painted;
  } places[] = {{37, 20, false}, {37, 20, true}, {-20, -7, false}, {200, 150, true}, {64, 64, false}};
  for (const At& at : places) {
    Surface whole(300, 200), pixel(300, 200);
    if (at.painted) {
      Paint(whole);
      Paint(pixel);
    }
    whole.BlendMask({at.x, at.y, at.x + W, at.y + H}, mask.data(), W, 0x3A7FE1);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) pixel.Blend(at.x + x, at.y + y, 0x3A7FE1, mask[static_cast<size_t>(y * W + x)]);
    }
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        ASSERT_EQ(whole.Pixel(x, y), pixel.Pixel(x, y)) << "at " << at.x << "," << at.y << ": x " << x << " y " << y;
      }
    }
    // Whatever is lit lies within its tile's ink.
    whole.ForEachChange(0, [&](const Box& tile, const Box& ink) {
      for (int y = tile.top; y < tile.bottom; ++y) {
        for (int x = tile.left; x < tile.right; ++x) {
          if (whole.Pixel(x, y) != 0) {
            ASSERT_TRUE(ink.Contains(x, y)) << "x " << x << " y " << y;
          }
        }
      }
    });
  }
}

TEST(SurfaceBlend, TextOverBlackReadsAsMixingItPixelByPixelWhateverComesOverIt) {
  // Text keeps a byte a pixel while its tile holds one colour over black;
  // then ink over ink, another colour, fills and single pixels come. What
  // is read must be what mixing each step pixel by pixel gives.
  constexpr int W = 200, H = 140;
  std::vector<uint8_t> glyph(40 * 30);
  for (size_t i = 0; i < glyph.size(); ++i) glyph[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : i * 13);
  Surface s(W, H);
  std::vector<uint32_t> want(static_cast<size_t>(W * H), 0);
  auto blend = [&](int x, int y, uint32_t colour) {
    s.BlendMask({x, y, x + 40, y + 30}, glyph.data(), 40, colour);
    for (int gy = 0; gy < 30; ++gy) {
      for (int gx = 0; gx < 40; ++gx) {
        uint32_t& p = want[static_cast<size_t>((y + gy) * W + x + gx)];
        p = Expected(p, colour, glyph[static_cast<size_t>(gy * 40 + gx)]);
      }
    }
  };
  auto fill = [&](const Box& b, uint32_t colour) {
    s.Fill(b, colour);
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) want[static_cast<size_t>(y * W + x)] = colour;
    }
  };
  auto check = [&](const char* step) {
    std::vector<uint32_t> got(want.size(), 1u);
    s.Read(s.Bounds(), got.data(), W);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t w = want[static_cast<size_t>(y * W + x)];
        ASSERT_EQ(got[static_cast<size_t>(y * W + x)], w) << step << ": read, x " << x << " y " << y;
        ASSERT_EQ(s.Pixel(x, y), w) << step << ": pixel, x " << x << " y " << y;
      }
    }
  };
  blend(10, 10, 0xE0A010);
  blend(50, 10, 0xE0A010);  // beside it, touching
  check("two glyphs");
  blend(30, 20, 0xE0A010);  // over both: partial ink over lit pixels
  check("ink over ink");
  blend(100, 60, 0x20C0F0);
  blend(120, 70, 0xFF00FF);  // another colour over the first
  check("two colours");
  fill({0, 0, 64, 64}, 0x00FF00);  // a whole tile of another colour
  fill({105, 65, 110, 140}, 0x20C0F0);
  fill({60, 15, 70, 25}, 0);
  for (const auto& [x, y, colour] : {std::tuple{3, 100, 0x123456u}, {101, 61, 0u}, {52, 12, 0xE0A010u}}) {
    s.SetPixel(x, y, colour);
    want[static_cast<size_t>(y * W + x)] = colour;
  }
  check("fills and pixels");
  // Black again whole, then the same text elsewhere: nothing of before shows.
  fill(s.Bounds(), 0);
  blend(150, 100, 0x808080);
  check("the next frame");
}

TEST(SurfaceBlend, NoCoverageChangesNothingAndCountsAsNoChange) {
  Surface s(40, 4);
  Paint(s);
  const uint64_t g = s.Generation();
  const std::vector<uint8_t> none(40, 0);
  s.BlendRow(0, 2, none.data(), 40, 0xFFFFFF);
  s.BlendRow(-10, 1, none.data(), 40, 0xFFFFFF);
  EXPECT_EQ(s.Generation(), g);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(s.Pixel(x, 2), Colour(static_cast<uint32_t>(2 * 40 + x)));

  std::vector<uint8_t> one(40, 0);
  one[33] = 1;
  s.BlendRow(0, 2, one.data(), 40, 0xFFFFFF);
  EXPECT_GT(s.Generation(), g);
}

TEST(SurfaceBlend, RowsOutsideTheSurfaceAreLeftAlone) {
  Surface s(8, 2);
  const std::vector<uint8_t> full(8, 255);
  const uint64_t g = s.Generation();
  s.BlendRow(0, -1, full.data(), 8, 0xFFFFFF);
  s.BlendRow(0, 2, full.data(), 8, 0xFFFFFF);
  s.BlendRow(8, 0, full.data(), 8, 0xFFFFFF);
  s.BlendRow(-8, 0, full.data(), 8, 0xFFFFFF);
  EXPECT_EQ(s.Generation(), g);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Pixel(x, y), 0u);
  }
}

// ---- Tiles: memory only where something is lit, changes a display can find ----

constexpr int T = Surface::kTile;

// Every tile ForEachChange reports after `since`, by its top-left corner.
std::vector<std::pair<Box, bool>> Changes(const Surface& s, uint64_t since) {
  std::vector<std::pair<Box, bool>> out;
  s.ForEachChange(since, [&](const Box& b, const Box& ink) { out.push_back({b, !ink.Empty()}); });
  return out;
}

TEST(SurfaceTiles, ANewSurfaceIsBlackAndHoldsNothing) {
  Surface s(3840, 2160);
  EXPECT_EQ(s.LitTiles(), 0u);
  EXPECT_TRUE(Changes(s, 0).empty());
  std::vector<uint32_t> row(3840, 1);
  s.Read({0, 1000, 3840, 1001}, row.data(), row.size());
  for (const uint32_t p : row) ASSERT_EQ(p, 0u);
}

TEST(SurfaceTiles, BlackOverBlackCostsNothing) {
  Surface s(3840, 2160);
  const uint64_t g = s.Generation();
  s.Fill(s.Bounds(), 0);
  s.SetPixel(5, 5, 0);
  const std::vector<uint8_t> none(100, 0);
  s.BlendRow(0, 7, none.data(), 100, 0xFFFFFF);
  EXPECT_EQ(s.Generation(), g);
  EXPECT_EQ(s.LitTiles(), 0u);
}

TEST(SurfaceTiles, DrawingLightsTheTilesUnderItAndABlackFillGivesThemBack) {
  Surface s(10 * T, 4 * T);
  // A row of text-like ink from the middle of tile 2 to the middle of tile 4, in tile row 1.
  std::vector<uint8_t> ink(static_cast<size_t>(2 * T), 200);
  const uint64_t before = s.Generation();
  s.BlendRow(2 * T + T / 2, T + 3, ink.data(), 2 * T, 0x3366CC);
  EXPECT_EQ(s.LitTiles(), 3u);
  const auto drawn = Changes(s, before);
  ASSERT_EQ(drawn.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn[i].first.left, static_cast<int>(2 + i) * T);
    EXPECT_EQ(drawn[i].first.top, T);
    EXPECT_TRUE(drawn[i].second);
  }
  // The next frame: the whole surface black again, as the saver's tick does.
  const uint64_t shown = s.Generation();
  s.Fill(s.Bounds(), 0);
  EXPECT_EQ(s.LitTiles(), 0u);
  const auto cleared = Changes(s, shown);
  ASSERT_EQ(cleared.size(), 3u);  // only the tiles that were lit
  for (const auto& c : cleared) EXPECT_FALSE(c.second);
  EXPECT_EQ(s.Pixel(2 * T + T / 2, T + 3), 0u);
}

// Every way a tile gets lit, in tile rows of their own and twice over, so
// that the rows' bookkeeping of lit tiles is tried: a whole black fill must
// leave every pixel black, and until then the lit tiles are what is told.
TEST(SurfaceTiles, EveryWayOfLightingATileIsUndoneByAWholeBlackFill) {
  Surface s(6 * T, 7 * T);
  std::vector<uint8_t> ink(static_cast<size_t>(3 * T), 200);
  const std::vector<std::function<void()>> ways = {
      [&] { s.Fill({0, 0, T, T}, 0x00FF00); },                               // a whole tile
      [&] { s.Fill({T + 3, T + 3, 3 * T, T + 9}, 0x0000FF); },               // parts of tiles
      [&] { s.SetPixel(2 * T + 5, 2 * T + 40, 0x123456); },                  // one pixel
      [&] { s.BlendRow(T / 2, 3 * T + 7, ink.data(), 3 * T, 0x3366CC); },    // text
      [&] {                                                                  // text, then another colour over it
        s.BlendRow(T / 2, 4 * T + 20, ink.data(), 3 * T, 0x3366CC);
        s.BlendRow(T, 4 * T + 20, ink.data(), T, 0xCC6633);
      },
      [&] {                                                                  // text over a full-colour tile
        s.SetPixel(4 * T + 1, 5 * T + 1, 0x808080);
        s.SetPixel(4 * T + 2, 5 * T + 1, 0x404040);
        s.BlendRow(4 * T, 5 * T + 30, ink.data(), 2 * T, 0xFFFFFF);
      },
      [&] { s.Fill({5 * T, 6 * T, 6 * T, 7 * T}, 0x00FF00); s.Fill({5 * T, 6 * T, 5 * T + 4, 6 * T + 4}, 0); },
  };
  for (int frame = 0; frame < 2; ++frame) {
    for (const auto& light : ways) light();
    size_t inked = 0;
    s.ForEachInk([&](const Box&, const Box& in) { inked += !in.Empty(); });
    size_t changed = 0;
    s.ForEachChange(0, [&](const Box&, const Box& in) { changed += !in.Empty(); });
    EXPECT_EQ(inked, s.LitTiles()) << "frame " << frame;
    EXPECT_EQ(changed, s.LitTiles()) << "frame " << frame;
    s.Fill(s.Bounds(), 0);
    EXPECT_EQ(s.LitTiles(), 0u) << "frame " << frame;
    inked = 0;
    s.ForEachInk([&](const Box&, const Box&) { ++inked; });
    EXPECT_EQ(inked, 0u);
    std::vector<uint32_t> all(static_cast<size_t>(6 * T) * 7 * T, 1);
    s.Read(s.Bounds(), all.data(), 6 * T);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), static_cast<long>(all.size())) << "frame " << frame;
  }
}

TEST(SurfaceTiles, EachChangedTileTellsWhereItsInkLies) {
  Surface s(10 * T, 4 * T);
  std::vector<uint8_t> ink(static_cast<size_t>(2 * T), 200);
  s.BlendRow(2 * T + T / 2, T + 3, ink.data(), 2 * T, 0x3366CC);
  s.SetPixel(T + 7, 9, 0x010101);
  s.Fill({8 * T + 1, 2 * T + 2, 8 * T + 5, 3 * T + 6}, 0x00FF00);  // over two tile rows
  s.Fill({8 * T + 1, 2 * T + 2, 8 * T + 2, 2 * T + 3}, 0);          // black in a lit tile: ink stays
  std::vector<std::pair<Box, Box>> got;
  s.ForEachChange(0, [&](const Box& tile, const Box& in) { got.push_back({tile, in}); });
  const std::vector<std::pair<Box, Box>> want = {
      {{T, 0, 2 * T, T}, {T + 7, 9, T + 8, 10}},
      {{2 * T, T, 3 * T, 2 * T}, {2 * T + T / 2, T + 3, 3 * T, T + 4}},
      {{3 * T, T, 4 * T, 2 * T}, {3 * T, T + 3, 4 * T, T + 4}},
      {{4 * T, T, 5 * T, 2 * T}, {4 * T, T + 3, 4 * T + T / 2, T + 4}},
      {{8 * T, 2 * T, 9 * T, 3 * T}, {8 * T + 1, 2 * T + 2, 8 * T + 5, 3 * T}},
      {{8 * T, 3 * T, 9 * T, 4 * T}, {8 * T + 1, 3 * T, 8 * T + 5, 3 * T + 6}},
  };
  ASSERT_EQ(got.size(), want.size());
  auto same = [](const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(same(got[i].first, want[i].first)) << "tile " << i;
    EXPECT_TRUE(same(got[i].second, want[i].second))
        << "ink " << i << ": " << got[i].second.left << "," << got[i].second.top << "," << got[i].second.right << ","
        << got[i].second.bottom;
  }
  // Black whole again: no ink left anywhere.
  s.Fill(s.Bounds(), 0);
  s.ForEachChange(0, [&](const Box&, const Box& in) { EXPECT_TRUE(in.Empty()); });
}

TEST(SurfaceTiles, OnlyTheBandsOfRowsWhereInkLiesHoldMemory) {
  // A lit tile holds its rows sixteen at a time, and only where ink landed;
  // what is read stays what mixing each step pixel by pixel gives.
  constexpr size_t kBand = 16 * T;  // bytes of a one-colour band
  constexpr int W = 4 * T, H = 2 * T;
  Surface s(W, H);
  std::vector<uint32_t> want(static_cast<size_t>(W * H), 0);
  auto blend = [&](const Box& b, uint32_t colour) {
    const int w = b.right - b.left;
    std::vector<uint8_t> mask(static_cast<size_t>(w * (b.bottom - b.top)));
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i % 9 == 0 ? 255 : i * 7 + 1);
    s.BlendMask(b, mask.data(), static_cast<size_t>(w), colour);
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        uint32_t& p = want[static_cast<size_t>(y * W + x)];
        p = Expected(p, colour, mask[static_cast<size_t>((y - b.top) * w + x - b.left)]);
      }
    }
  };
  auto check = [&](const char* step) {
    std::vector<uint32_t> got(want.size(), 1u);
    s.Read(s.Bounds(), got.data(), W);
    for (size_t i = 0; i < want.size(); ++i) {
      const int x = static_cast<int>(i % W), y = static_cast<int>(i / W);
      ASSERT_EQ(got[i], want[i]) << step << ": read, x " << x << " y " << y;
      ASSERT_EQ(s.Pixel(x, y), want[i]) << step << ": pixel, x " << x << " y " << y;
    }
  };
  // A line of text 18 rows high over four tiles: rows 3 to 20, two bands each.
  blend({T / 2, 3, 3 * T + T / 2, 21}, 0x3366CC);
  EXPECT_EQ(s.LitTiles(), 4u);
  EXPECT_EQ(s.PixelBytes(), 4 * 2 * kBand);
  check("a line");
  // Ink far below in the same tiles: its band only.
  s.SetPixel(T + 5, 60, 0x3366CC);
  want[static_cast<size_t>(60 * W + T + 5)] = 0x3366CC;
  EXPECT_EQ(s.PixelBytes(), 4 * 2 * kBand + kBand);
  // Ink between, in the band that held nothing though the tile's ink spans it.
  blend({T, 34, 2 * T, 44}, 0x3366CC);
  EXPECT_EQ(s.PixelBytes(), 4 * 2 * kBand + 2 * kBand);
  check("ink above and below an empty band");
  // Another colour makes that tile four bytes a pixel, in the bands it had.
  blend({T + 10, 30, T + 20, 40}, 0x00FF00);
  EXPECT_EQ(s.PixelBytes(), 3 * 2 * kBand + 4 * 4 * kBand);
  check("another colour");
  // Black whole again, and the bands come back clean for the next frame.
  s.Fill(s.Bounds(), 0);
  std::fill(want.begin(), want.end(), 0u);
  EXPECT_EQ(s.PixelBytes(), 0u);
  blend({0, T + 40, W, T + 50}, 0xFFFFFF);
  check("the next frame");
}

TEST(SurfaceTiles, APartInOneColourOverBlackReadsBackAsItsCoverage) {
  // Tile 0: text of one colour; tile 1: the same colour; tile 2: another
  // colour; tile 3: full colour, its ink in its last rows only.
  Surface s(4 * T, T);
  std::vector<uint8_t> mask(static_cast<size_t>(2 * T) * 10);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 37);
  s.BlendMask({0, 5, 2 * T, 15}, mask.data(), static_cast<size_t>(2 * T), 0x2080F0);
  s.Fill({2 * T + 3, 3, 2 * T + 9, 9}, 0x00FF00);
  s.Fill({3 * T, T - 4, 4 * T, T}, 0x00FF00);
  s.SetPixel(3 * T + 5, T - 2, 0x123456);
  struct Case {
    Box box;
    bool one;
    uint32_t colour;
  };
  for (const Case& c : std::vector<Case>{{{0, 0, 2 * T, T}, true, 0x2080F0},
                                         {{T + 10, 0, 2 * T + 3, T}, true, 0x2080F0},  // beside the other colour
                                         {{T + 10, 0, 2 * T + 4, T}, false, 0},
                                         {{2 * T, 0, 4 * T, T - 4}, true, 0x00FF00},   // above the full colour
                                         {{3 * T, 0, 4 * T, T - 3}, false, 0},
                                         {{2 * T + 10, 20, 3 * T + 5, 40}, true, 0}}) {  // all black
    uint32_t colour = 1;
    ASSERT_EQ(s.OneColour(c.box, &colour), c.one) << c.box.left << "," << c.box.right;
    if (!c.one) continue;
    EXPECT_EQ(colour, c.colour);
    const int w = c.box.right - c.box.left, h = c.box.bottom - c.box.top;
    std::vector<uint8_t> coverage(static_cast<size_t>(w * h), 1);
    s.ReadCoverage(c.box, coverage.data(), static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(Expected(0, colour, coverage[static_cast<size_t>(y * w + x)]), s.Pixel(c.box.left + x, c.box.top + y))
            << "x " << c.box.left + x << " y " << c.box.top + y;
      }
    }
  }
}

TEST(SurfaceTiles, ATileLitAgainAfterABlackFillIsBlackButForWhatIsDrawn) {
  // The memory of tiles that went black is taken again by the next ones
  // drawn: none of the old frame may show in them.
  Surface s(4 * T, 2 * T);
  s.Fill({0, 0, 2 * T, T}, 0xFFFFFF);
  s.Fill(s.Bounds(), 0);
  s.SetPixel(3 * T + 5, T + 5, 0x123456);
  s.SetPixel(2 * T + 1, 1, 0x654321);
  EXPECT_EQ(s.LitTiles(), 2u);
  std::vector<uint32_t> all(static_cast<size_t>(4 * T * 2 * T), 1u);
  s.Read(s.Bounds(), all.data(), static_cast<size_t>(4 * T));
  size_t lit = 0;
  for (const uint32_t p : all) lit += p != 0;
  EXPECT_EQ(lit, 2u);
  EXPECT_EQ(s.Pixel(3 * T + 5, T + 5), 0x123456u);
  EXPECT_EQ(s.Pixel(2 * T + 1, 1), 0x654321u);
}

TEST(SurfaceTiles, APartialBlackFillKeepsTheRestOfTheTile) {
  Surface s(2 * T, T);
  s.Fill({0, 0, 2 * T, T}, 0x102030);
  s.Fill({0, 0, T + 1, T}, 0);  // all of tile 0, one column of tile 1
  EXPECT_EQ(s.LitTiles(), 1u);
  EXPECT_EQ(s.Pixel(T, 5), 0u);
  EXPECT_EQ(s.Pixel(T + 1, 5), 0x102030u);
}

TEST(SurfaceTiles, ReadGivesWhatPixelGivesAcrossTilesAndEdges) {
  Surface s(3 * T + 5, 2 * T + 7);  // partial tiles at the right and bottom
  Paint(s);
  s.Fill({T, 0, 2 * T, T}, 0);  // one tile black again
  struct Case {
    Box box;
  } cases[] = {
      {{0, 0, 3 * T + 5, 2 * T + 7}},          // all of it
      {{T - 3, T - 2, 2 * T + 9, T + 4}},      // across four tiles
      {{3 * T, 2 * T, 3 * T + 5, 2 * T + 7}},  // the corner's partial tile
      {{-4, -6, 10, 12}},                      // clipped at the top left
      {{3 * T, 2 * T + 1, 3 * T + 40, 2 * T + 30}},  // clipped at the bottom right
  };
  for (const Case& c : cases) {
    const int w = c.box.right - c.box.left, h = c.box.bottom - c.box.top;
    std::vector<uint32_t> out(static_cast<size_t>(w * h), 0xDEADBEEF);
    s.Read(c.box, out.data(), static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int sx = c.box.left + x, sy = c.box.top + y;
        const uint32_t got = out[static_cast<size_t>(y * w + x)];
        if (!s.Bounds().Contains(sx, sy)) ASSERT_EQ(got, 0xDEADBEEFu) << "outside written at " << sx << "," << sy;
        else ASSERT_EQ(got, s.Pixel(sx, sy)) << sx << "," << sy;
      }
    }
  }
}

TEST(SurfaceTiles, AResizeKeepsWhatOverlapsAndIsNewEverywhere) {
  Surface s(T + 10, T + 10);
  Paint(s);
  const uint64_t g = s.Generation();
  s.Resize(2 * T + 3, 12);
  EXPECT_GT(s.Generation(), g);
  EXPECT_EQ(s.Pixel(T + 9, 11), Colour(static_cast<uint32_t>(11 * (T + 10) + T + 9)));
  EXPECT_EQ(s.Pixel(T + 10, 11), 0u);
  EXPECT_EQ(Changes(s, g).size(), 3u);  // every tile of the new size, lit or not
}

// ---- The change counter a display compares ----

TEST(SurfaceGeneration, EveryWriteMovesItAndReadsDoNot) {
  Surface s(10, 10);
  uint64_t g = s.Generation();
  s.SetPixel(1, 1, 0xFF0000);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.Fill({0, 0, 5, 5}, 0x00FF00);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.Blend(2, 2, 0x0000FF, 128);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.Resize(20, 5);
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  s.Resize(3, 3);  // the count must not start again with the new tiles
  EXPECT_GT(s.Generation(), g);
  g = s.Generation();
  (void)s.Pixel(1, 1);
  uint32_t px[9];
  s.Read(s.Bounds(), px, 3);
  EXPECT_EQ(s.Generation(), g);
}

TEST(SurfaceGeneration, CallsThatChangeNothingLeaveIt) {
  Surface s(10, 10);
  s.SetPixel(0, 0, 1);
  const uint64_t g = s.Generation();
  s.SetPixel(-1, 3, 0xFFFFFF);
  s.SetPixel(10, 3, 0xFFFFFF);
  s.Fill({20, 20, 30, 30}, 0xFFFFFF);
  s.Fill({4, 4, 4, 9}, 0xFFFFFF);
  s.Blend(3, 3, 0xFFFFFF, 0);
  EXPECT_EQ(s.Generation(), g);
}

}  // namespace
