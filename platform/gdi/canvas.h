// Internal: painting in a drawing context's coordinates, offset into its
// surface and clipped to what the context may touch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"

namespace win16::gdi {

class Canvas {
 public:
  Canvas() = default;  // draws nowhere
  // `originX/Y`: where the context's (0, 0) lies on the surface; `clip` in
  // surface coordinates.
  Canvas(Surface* surface, int originX, int originY, const Box& clip);

  bool CanDraw() const { return surface_ && !clip_.Empty(); }
  // The same canvas clipped further to `box` (context coordinates).
  Canvas Clipped(const Box& box) const;

  // Context coordinates from here on.
  void Fill(const Box& box, uint32_t xrgb);
  void Plot(int x, int y, uint32_t xrgb);
  void Blend(int x, int y, uint32_t xrgb, uint8_t coverage);
  // Whether every pixel of `box` that it may touch is black.
  bool Black(const Box& box) const;
  // Lays `mask` (its top left at (x, y)) over black in `xrgb`, by reference
  // (Surface::Lay); `overlaps` are from the mask's top left.
  void Lay(std::shared_ptr<const Surface> mask, uint64_t id, int x, int y, uint32_t xrgb,
           const std::vector<Surface::Overlap>& overlaps);
  // A coverage mask of `width` x `height` bytes, its top left at (x, y).
  void BlendMask(int x, int y, int width, int height, const uint8_t* mask, uint32_t xrgb);

 private:
  Surface* surface_ = nullptr;
  int ox_ = 0;
  int oy_ = 0;
  Box clip_{};
};

}  // namespace win16::gdi
