// Internal: a window's framebuffer, 32 bits a pixel as 0x00RRGGBB, and the
// pixel rectangles that painting is clipped to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

// Memory that holds a surface's pixels, row after row with no gaps. The
// surface's own is zeroed heap memory; a display may lend it memory that it
// shows without a copy of its own (Surface::Rehome).
class PixelStore {
 public:
  virtual ~PixelStore() = default;
  PixelStore(const PixelStore&) = delete;
  PixelStore& operator=(const PixelStore&) = delete;
  uint32_t* Data() const { return data_; }

 protected:
  explicit PixelStore(uint32_t* data) : data_(data) {}

 private:
  uint32_t* data_;
};

class Surface {
 public:
  // Created black, as a new window is. The zeroed memory comes from the
  // system untouched, so a large window costs nothing until it is drawn.
  Surface(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Box Bounds() const { return {0, 0, width_, height_}; }
  std::span<const uint32_t> Pixels() const { return {store_->Data(), Count()}; }
  // Moves the pixels into `store`, which holds Width() x Height() of them,
  // and keeps them there from now on; what they show does not change. A
  // surface that is resized goes back to memory of its own.
  void Rehome(std::unique_ptr<PixelStore> store);
  // Moves the pixels back into memory of the surface's own.
  void Reclaim();
  // Moves on with every call that may change a pixel or the size, so a
  // display can tell whether it already shows what the surface holds.
  uint64_t Generation() const { return generation_; }

  // 0 outside the surface.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t xrgb);
  void Fill(const Box& box, uint32_t xrgb);
  // Mixes `xrgb` over the pixel by `coverage` (0 keeps it, 255 replaces it).
  void Blend(int x, int y, uint32_t xrgb, uint8_t coverage);
  // The same over `count` pixels of row `y` from `x`, pixel i by coverage[i]:
  // what Blend does pixel by pixel, at the cost of one call for the row.
  void BlendRow(int x, int y, const uint8_t* coverage, int count, uint32_t xrgb);
  // New size, keeping what overlaps and black elsewhere.
  void Resize(int width, int height);

 private:
  size_t Count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }
  uint32_t* Row(int y) const { return store_->Data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }

  int width_;
  int height_;
  std::unique_ptr<PixelStore> store_;
  uint64_t generation_ = 0;
};

}  // namespace win16::gdi
