/*
 * Moves shapes from context to surface coordinates by adding the origin, cuts them to the clip and
 * hands the rest to the surface. The constructor keeps the clip within the surface's bounds and
 * Clipped can only shrink it, so no drawing call reaches past the surface. The surface is held by
 * plain pointer and must outlive the canvas.
 */
#include "platform/gdi/canvas.h"

#include <algorithm>
#include <cstddef>

namespace win16::gdi {

Canvas::Canvas(Surface* surface, int originX, int originY, const Box& clip)
    : surface_(surface), ox_(originX), oy_(originY), clip_(surface ? clip.Intersect(surface->Bounds()) : Box{}) {}

Canvas Canvas::Clipped(const Box& box) const {
  Canvas c = *this;
  c.clip_ = clip_.Intersect(box.Offset(ox_, oy_));
  return c;
}

void Canvas::Fill(const Box& box, uint32_t xrgb) {
  if (!CanDraw()) return;
  surface_->Fill(box.Offset(ox_, oy_).Intersect(clip_), xrgb);
}

void Canvas::Plot(int x, int y, uint32_t xrgb) {
  if (CanDraw() && clip_.Contains(x + ox_, y + oy_)) surface_->SetPixel(x + ox_, y + oy_, xrgb);
}

bool Canvas::Black(const Box& box) const {
  if (!CanDraw()) return true;
  const Box b = box.Offset(ox_, oy_).Intersect(clip_);
  uint32_t colour = 0;
  // A box clipped away entirely counts as black, having no pixel to say otherwise.
  return b.Empty() || (surface_->OneColour(b, &colour) && colour == 0);
}

void Canvas::Blend(int x, int y, uint32_t xrgb, uint8_t coverage) {
  if (CanDraw() && clip_.Contains(x + ox_, y + oy_)) surface_->Blend(x + ox_, y + oy_, xrgb, coverage);
}

void Canvas::Lay(std::shared_ptr<const Surface> mask, uint64_t id, int x, int y, uint32_t xrgb,
                 const std::vector<Surface::Overlap>& overlaps) {
  if (!CanDraw() || !mask) return;
  const Box whole = mask->Bounds().Offset(x + ox_, y + oy_);
  const Box box = whole.Intersect(clip_);
  if (box.Empty()) return;
  std::vector<Surface::Overlap> at = overlaps;
  // Shifted by the uncut corner, so clipping does not move the overlaps.
  for (Surface::Overlap& o : at) {
    o.x += whole.left;
    o.y += whole.top;
  }
  surface_->Lay({std::move(mask), id, box, box.left - whole.left, box.top - whole.top, xrgb}, at);
}

void Canvas::BlendMask(int x, int y, int width, int height, const uint8_t* mask, uint32_t xrgb) {
  if (!CanDraw() || !mask) return;
  const Box area = Box{x, y, x + width, y + height}.Offset(ox_, oy_).Intersect(clip_);
  if (area.Empty()) return;
  const int sx = x + ox_;
  const int sy = y + oy_;
  const size_t stride = static_cast<size_t>(width);
  // The stride stays the full mask width even when area is narrower: with sx 10 and area.left 13,
  // each row starts 3 bytes in.
  surface_->BlendMask(area, mask + static_cast<size_t>(area.top - sy) * stride + static_cast<size_t>(area.left - sx),
                      stride, xrgb);
}

}  // namespace win16::gdi
