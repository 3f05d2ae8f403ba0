// Helpers for tests that look at framebuffers: where the lit pixels are and
// whether they are what a text colour blended over black can give.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/testing.h"

namespace pixels {

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // half-open; empty when right <= left
  bool Empty() const { return right <= left || bottom <= top; }
};

// The smallest box holding every pixel that is not `background`.
inline Box LitBox(const win16::testing::Frame& f, uint32_t background = 0) {
  Box b{f.width, f.height, 0, 0};
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      if (f.At(x, y) == background) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x + 1);
      b.bottom = std::max(b.bottom, y + 1);
    }
  }
  return b;
}

inline int CountLit(const win16::testing::Frame& f, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(0, top); y < std::min(f.height, bottom); ++y) {
    for (int x = std::max(0, left); x < std::min(f.width, right); ++x) n += f.At(x, y) != 0 ? 1 : 0;
  }
  return n;
}

inline int Channel(uint32_t xrgb, int i) { return static_cast<int>((xrgb >> (16 - 8 * i)) & 0xFF); }

// True when `p` is `colour` (0x00RRGGBB) scaled by one coverage for all three
// channels, give or take the rounding of two overlapping blends.
inline bool IsBlendOverBlack(uint32_t p, uint32_t colour) {
  int strongest = 0;
  for (int i = 1; i < 3; ++i) {
    if (Channel(colour, i) > Channel(colour, strongest)) strongest = i;
  }
  const int top = Channel(colour, strongest);
  if (top == 0) return p == 0;
  const double a = static_cast<double>(Channel(p, strongest)) / top;
  if (a > 1.0) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(Channel(p, i) - Channel(colour, i) * a) > 2.0) return false;
  }
  return true;
}

}  // namespace pixels
