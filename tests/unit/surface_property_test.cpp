// The surface against a plain full-colour framebuffer: random runs of what a
// saver draws (text in one colour and several, fills, pixels, the black of a
// new frame), checked after every step through every way a surface is read:
// by pixel, by box, as coverage, and as the ink and changes a display sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"

namespace {

using win16::gdi::Box;
using win16::gdi::Surface;

uint32_t Mix(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// What the surface promises, pixel by pixel and nothing else.
struct Reference {
  int w, h;
  std::vector<uint32_t> px;
  Reference(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
  uint32_t& At(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

class Drawing {
 public:
  Drawing(int width, int height, uint32_t seed) : s_(width, height), ref_(width, height), rng_(seed) {}

  // One random step; its name, for a failure's message.
  std::string Step() {
    const int kind = Pick(0, 99);
    if (kind < 40) return Text();
    if (kind < 55) return KeptText();
    if (kind < 70) return FillBox(Pick(0, 2) == 0 ? 0 : Colour());
    if (kind < 80) return Pixels();
    if (kind < 90) return FillBox(0);
    s_.Fill(s_.Bounds(), 0);  // a new frame
    for (uint32_t& p : ref_.px) p = 0;
    return "the next frame";
  }

  void Check(const std::string& step) {
    const int W = s_.Width(), H = s_.Height();
    std::vector<uint32_t> read(ref_.px.size(), 0xDEADBEEF);
    s_.Read(s_.Bounds(), read.data(), static_cast<size_t>(W));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const uint32_t want = ref_.At(x, y);
        ASSERT_EQ(read[static_cast<size_t>(y * W + x)], want) << step << ": Read at " << x << "," << y;
        ASSERT_EQ(s_.Pixel(x, y), want) << step << ": Pixel at " << x << "," << y;
      }
    }
    // A box off the tiles' grid, as a display's damage is.
    const Box part = RandomBox();
    if (!part.Empty()) {
      const int pw = part.right - part.left, ph = part.bottom - part.top;
      std::vector<uint32_t> got(static_cast<size_t>(pw * ph), 0xDEADBEEF);
      s_.Read(part, got.data(), static_cast<size_t>(pw));
      for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
          ASSERT_EQ(got[static_cast<size_t>(y * pw + x)], ref_.At(part.left + x, part.top + y))
              << step << ": Read of a part at " << part.left + x << "," << part.top + y;
      // Where the part is one colour over black, its coverage mixed over
      // black is what the X server shows: it must be what Read gives.
      uint32_t colour = 0;
      if (s_.OneColour(part, &colour)) {
        std::vector<uint8_t> coverage(static_cast<size_t>(pw * ph), 0xA5);
        s_.ReadCoverage(part, coverage.data(), static_cast<size_t>(pw));
        for (int y = 0; y < ph; ++y)
          for (int x = 0; x < pw; ++x)
            ASSERT_EQ(Mix(0, colour, coverage[static_cast<size_t>(y * pw + x)]), ref_.At(part.left + x, part.top + y))
                << step << ": coverage at " << part.left + x << "," << part.top + y;
      }
    }
    // What a display sends: every lit pixel lies in its tile's ink, and
    // every pixel that changed since the last look lies in a changed tile.
    std::vector<uint8_t> inInk(ref_.px.size(), 0), inChange(ref_.px.size(), 0);
    auto mark = [&](std::vector<uint8_t>& into, const Box& b) {
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) into[static_cast<size_t>(y * W + x)] = 1;
    };
    s_.ForEachInk([&](const Box&, const Box& ink) { mark(inInk, ink); });
    s_.ForEachChange(seen_, [&](const Box& tile, const Box&) { mark(inChange, tile); });
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const size_t i = static_cast<size_t>(y * W + x);
        if (ref_.px[i]) {
          ASSERT_TRUE(inInk[i]) << step << ": lit outside the ink at " << x << "," << y;
        }
        if (ref_.px[i] != shown_[i]) {
          ASSERT_TRUE(inChange[i]) << step << ": changed unseen at " << x << "," << y;
        }
      }
    }
    seen_ = s_.Generation();
    shown_ = ref_.px;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Few colours, so that text meets text of its own colour as often as another's.
  uint32_t Colour() {
    static const uint32_t kColours[] = {0xE0A010, 0x20C0F0, 0xFFFFFF, 0x010101};
    return Pick(0, 4) == 0 ? static_cast<uint32_t>(Pick(1, 0xFFFFFF)) : kColours[Pick(0, 3)];
  }
  Box RandomBox() {
    const int x = Pick(-20, s_.Width()), y = Pick(-20, s_.Height());
    return Box{x, y, x + Pick(1, 140), y + Pick(1, 100)}.Intersect(s_.Bounds());
  }

  // A glyph-like mask: strokes of solid ink with soft edges, blank rows and
  // columns, dropped anywhere, off the edges too.
  std::string Text() {
    const int w = Pick(1, 120), h = Pick(1, 70), x = Pick(-30, s_.Width()), y = Pick(-30, s_.Height());
    const int period = Pick(4, 40), solid = Pick(0, period);
    std::vector<uint8_t> mask(static_cast<size_t>(w * h));
    for (int my = 0; my < h; ++my) {
      for (int mx = 0; mx < w; ++mx) {
        const int phase = (mx + my / 2) % period;
        uint8_t a = phase < solid ? 255 : phase == solid ? static_cast<uint8_t>(Pick(1, 254)) : 0;
        if (Pick(0, 9) == 0) a = static_cast<uint8_t>(Pick(0, 255));
        mask[static_cast<size_t>(my * w + mx)] = a;
      }
    }
    const uint32_t colour = Colour();
    s_.BlendMask({x, y, x + w, y + h}, mask.data(), static_cast<size_t>(w), colour);
    for (int my = 0; my < h; ++my)
      for (int mx = 0; mx < w; ++mx)
        if (ref_.In(x + mx, y + my)) ref_.At(x + mx, y + my) = Mix(ref_.At(x + mx, y + my), colour, mask[static_cast<size_t>(my * w + mx)]);
    return "text " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
  // A text's mask laid by reference over black (made black first), with a
  // few pixels where partial ink met ink.
  std::string KeptText() {
    const int w = Pick(1, 150), h = Pick(1, 70), x = Pick(-30, s_.Width()), y = Pick(-30, s_.Height());
    auto mask = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(w * h));
    const int period = Pick(4, 40), solid = Pick(0, period);
    for (int my = 0; my < h; ++my)
      for (int mx = 0; mx < w; ++mx) {
        const int phase = (mx + my) % period;
        (*mask)[static_cast<size_t>(my * w + mx)] = phase < solid ? 255 : phase == solid ? static_cast<uint8_t>(Pick(1, 254)) : 0;
      }
    std::vector<Surface::Overlap> overlaps;
    for (int i = Pick(0, 3); i > 0; --i) {
      const int ox = Pick(0, w - 1), oy = Pick(0, h - 1);
      bool again = false;  // a pixel is an overlap once
      for (const Surface::Overlap& o : overlaps) again |= o.x == x + ox && o.y == y + oy;
      if (again) continue;
      (*mask)[static_cast<size_t>(oy * w + ox)] = 0;
      overlaps.push_back({x + ox, y + oy, {static_cast<uint8_t>(Pick(1, 255)), static_cast<uint8_t>(Pick(1, 254))}});
    }
    const Box box = Box{x, y, x + w, y + h};
    const Box in = box.Intersect(s_.Bounds());
    s_.Fill(in, 0);
    for (int py = in.top; py < in.bottom; ++py)
      for (int px = in.left; px < in.right; ++px) ref_.At(px, py) = 0;
    const uint32_t colour = Colour();
    // Laid masks are kept as tiles of white over black: their coverage.
    auto tiles = std::make_shared<Surface>(w, h);
    tiles->BlendMask(tiles->Bounds(), mask->data(), static_cast<size_t>(w), 0xFFFFFF);
    s_.Lay({tiles, ++laid_, box, 0, 0, colour}, overlaps);
    for (int py = in.top; py < in.bottom; ++py)
      for (int px = in.left; px < in.right; ++px) ref_.At(px, py) = Mix(0, colour, (*mask)[static_cast<size_t>((py - y) * w + px - x)]);
    for (const Surface::Overlap& o : overlaps) {
      if (!ref_.In(o.x, o.y)) continue;
      uint32_t v = 0;
      for (const uint8_t a : o.coverage) v = Mix(v, colour, a);
      ref_.At(o.x, o.y) = v;
    }
    return "kept text " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
  }
  std::string FillBox(uint32_t colour) {
    // Now and then whole tiles, which a surface keeps apart.
    Box b = RandomBox();
    if (Pick(0, 3) == 0) {
      const int tx = Pick(0, s_.Width() / Surface::kTile) * Surface::kTile, ty = Pick(0, s_.Height() / Surface::kTile) * Surface::kTile;
      b = Box{tx, ty, tx + Surface::kTile * Pick(1, 2), ty + Surface::kTile}.Intersect(s_.Bounds());
    }
    s_.Fill(b, colour);
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) ref_.At(x, y) = colour;
    return "fill " + std::to_string(colour);
  }
  std::string Pixels() {
    for (int i = Pick(1, 8); i > 0; --i) {
      const int x = Pick(0, s_.Width() - 1), y = Pick(0, s_.Height() - 1);
      const uint32_t colour = Pick(0, 2) == 0 ? 0 : Colour();
      if (Pick(0, 1)) {
        s_.SetPixel(x, y, colour);
        ref_.At(x, y) = colour;
      } else {
        const auto a = static_cast<uint8_t>(Pick(0, 255));
        s_.Blend(x, y, colour, a);
        ref_.At(x, y) = Mix(ref_.At(x, y), colour, a);
      }
    }
    return "pixels";
  }

  Surface s_;
  Reference ref_;
  std::mt19937 rng_;
  uint64_t seen_ = 0;
  uint64_t laid_ = 0;
  std::vector<uint32_t> shown_ = ref_.px;
};

TEST(SurfaceProperty, RandomDrawingReadsAsAPlainFramebufferThroughEveryPath) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    // Sizes off the tiles' grid, so tiles at the edges are cut.
    Drawing run(200 + static_cast<int>(seed % 3) * 37, 150 + static_cast<int>(seed % 4) * 21, seed);
    for (int step = 0; step < 80; ++step) {
      const std::string what = run.Step();
      run.Check("seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + what + ")");
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
