// The framebuffer itself: mixing a colour in by coverage, a row at a time as
// glyphs are drawn, against the rounding the layer promises, and the pixels
// keeping what they show when they move into memory lent by a display.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"

namespace {

using win16::gdi::PixelStore;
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

// Memory lent by someone else: it is theirs to free.
class Lent final : public PixelStore {
 public:
  explicit Lent(std::vector<uint32_t>& memory) : PixelStore(memory.data()) {}
};

TEST(SurfaceStore, ANewSurfaceIsBlack) {
  Surface s(300, 200);
  for (const uint32_t p : s.Pixels()) ASSERT_EQ(p, 0u);
  EXPECT_EQ(s.Pixels().size(), 300u * 200u);
}

TEST(SurfaceStore, PixelsKeepWhatTheyShowInLentMemoryAndAreDrawnThere) {
  Surface s(16, 8);
  Paint(s);
  const uint64_t g = s.Generation();
  std::vector<uint32_t> memory(16 * 8, 0xDEADBEEF);
  s.Rehome(std::make_unique<Lent>(memory));
  EXPECT_EQ(s.Pixels().data(), memory.data());
  EXPECT_EQ(s.Generation(), g);  // nothing shown has changed
  for (int i = 0; i < 16 * 8; ++i) EXPECT_EQ(memory[static_cast<size_t>(i)], Colour(static_cast<uint32_t>(i)));

  s.Fill({2, 3, 5, 4}, 0x123456);
  EXPECT_EQ(memory[3 * 16 + 2], 0x123456u);
  EXPECT_EQ(memory[3 * 16 + 5], Colour(3 * 16 + 5));
  EXPECT_EQ(s.Pixel(4, 3), 0x123456u);
}

TEST(SurfaceStore, ALargeSurfaceMovesWhole) {
  // Several of the pieces it moves in, the last one short.
  Surface s(700, 301);
  Paint(s);
  std::vector<uint32_t> lent(700 * 301);
  s.Rehome(std::make_unique<Lent>(lent));
  for (size_t i = 0; i < lent.size(); ++i) ASSERT_EQ(lent[i], Colour(static_cast<uint32_t>(i))) << i;
  s.Reclaim();
  EXPECT_NE(s.Pixels().data(), lent.data());
  for (int y = 0; y < 301; ++y) {
    for (int x = 0; x < 700; ++x) ASSERT_EQ(s.Pixel(x, y), Colour(static_cast<uint32_t>(y * 700 + x)));
  }
}

TEST(SurfaceStore, ABackAndForthLosesNothing) {
  Surface s(10, 10);
  Paint(s);
  std::vector<uint32_t> a(100), b(100);
  s.Rehome(std::make_unique<Lent>(a));
  s.SetPixel(9, 9, 0xABCDEF);
  s.Rehome(std::make_unique<Lent>(b));
  EXPECT_EQ(s.Pixels().data(), b.data());
  EXPECT_EQ(s.Pixel(9, 9), 0xABCDEFu);
  EXPECT_EQ(s.Pixel(0, 0), Colour(0));
}

TEST(SurfaceStore, AResizedSurfaceLeavesLentMemoryAlone) {
  Surface s(10, 10);
  Paint(s);
  std::vector<uint32_t> lent(100);
  s.Rehome(std::make_unique<Lent>(lent));
  s.Resize(12, 5);
  EXPECT_NE(s.Pixels().data(), lent.data());
  EXPECT_EQ(s.Pixel(3, 4), Colour(4 * 10 + 3));
  EXPECT_EQ(s.Pixel(11, 4), 0u);
  s.SetPixel(0, 0, 0x111111);
  EXPECT_EQ(lent[0], Colour(0));  // no longer drawn into
}

}  // namespace
