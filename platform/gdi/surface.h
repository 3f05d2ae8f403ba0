// Internal: a window's framebuffer, 32 bits a pixel as 0x00RRGGBB, and the
// pixel rectangles that painting is clipped to.
#pragma once

#include <cstdint>
#include <vector>

namespace win16::gdi {

// Half-open: [left, right) x [top, bottom).
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Box Intersect(const Box& o) const;
  Box Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

class Surface {
 public:
  // Created black, as a new window is.
  Surface(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Box Bounds() const { return {0, 0, width_, height_}; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // Moves on with every call that may change a pixel or the size, so a
  // display can tell whether it already shows what the surface holds.
  uint64_t Generation() const { return generation_; }

  // 0 outside the surface.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t xrgb);
  void Fill(const Box& box, uint32_t xrgb);
  // Mixes `xrgb` over the pixel by `coverage` (0 keeps it, 255 replaces it).
  void Blend(int x, int y, uint32_t xrgb, uint8_t coverage);
  // New size, keeping what overlaps and black elsewhere.
  void Resize(int width, int height);

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
  uint64_t generation_ = 0;
};

}  // namespace win16::gdi
