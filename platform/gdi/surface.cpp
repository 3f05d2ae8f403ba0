#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstddef>

namespace win16::gdi {
namespace {

// Larger windows are drawn only up to this size; it bounds the memory one
// CreateWindow can ask for.
constexpr int kMaxSide = 8192;

int ClampSide(int v) { return std::clamp(v, 0, kMaxSide); }

uint32_t Mix(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t d = (dst >> shift) & 0xFFu;
    const uint32_t s = (src >> shift) & 0xFFu;
    out |= ((s * a + d * (255u - a) + 127u) / 255u) << shift;
  }
  return out;
}

}  // namespace

Box Box::Intersect(const Box& o) const {
  Box r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.Empty()) return {};
  return r;
}

Surface::Surface(int width, int height)
    : width_(ClampSide(width)), height_(ClampSide(height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u) {}

uint32_t Surface::Pixel(int x, int y) const {
  if (!Bounds().Contains(x, y)) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Surface::SetPixel(int x, int y, uint32_t xrgb) {
  if (!Bounds().Contains(x, y)) return;
  ++generation_;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = xrgb & 0xFFFFFFu;
}

void Surface::Fill(const Box& box, uint32_t xrgb) {
  const Box b = box.Intersect(Bounds());
  if (b.Empty()) return;
  ++generation_;
  for (int y = b.top; y < b.bottom; ++y) {
    auto row = pixels_.begin() + static_cast<ptrdiff_t>(y) * width_;
    std::fill(row + b.left, row + b.right, xrgb & 0xFFFFFFu);
  }
}

void Surface::Blend(int x, int y, uint32_t xrgb, uint8_t coverage) {
  if (coverage == 0 || !Bounds().Contains(x, y)) return;
  ++generation_;
  uint32_t& p = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  p = coverage == 255 ? (xrgb & 0xFFFFFFu) : Mix(p, xrgb, coverage);
}

void Surface::Resize(int width, int height) {
  Surface next(width, height);
  const int w = std::min(width_, next.width_);
  for (int y = 0; y < std::min(height_, next.height_); ++y) {
    std::copy_n(pixels_.begin() + static_cast<ptrdiff_t>(y) * width_, w,
                next.pixels_.begin() + static_cast<ptrdiff_t>(y) * next.width_);
  }
  const uint64_t generation = generation_;
  *this = std::move(next);
  generation_ = generation + 1;
}

}  // namespace win16::gdi
