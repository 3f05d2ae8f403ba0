// Internal: what a surface of ours is to show, as pieces of the layer's
// surfaces, and the arithmetic that puts them into a buffer: which parts
// changed between two frames, and painting a part. No Wayland here, so the
// tests can check it without a compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/win16.h"

namespace win16::backend::wayland {

// One layer surface at its place on the screen.
struct Piece {
  std::shared_ptr<gdi::Surface> surface;
  uint64_t generation = 0;  // the surface's when it was put in the frame
  RECT rect{};              // screen coordinates

  bool operator==(const Piece& o) const {
    return surface == o.surface && generation == o.generation && rect.left == o.rect.left &&
           rect.top == o.rect.top && rect.right == o.rect.right && rect.bottom == o.rect.bottom;
  }
};

// A target `width` x `height` whose top-left corner is `origin` on the screen.
struct Target {
  POINT origin{};
  int width = 0;
  int height = 0;
  gdi::Box Bounds() const { return {0, 0, width, height}; }
};

// The parts of `target` (its own coordinates) that show something else in
// frame `want` than in frame `had`, both back to front.
std::vector<gdi::Box> Changes(const std::vector<Piece>& had, const std::vector<Piece>& want, const Target& target);

// Paints `box` of `target` from `pieces`, back to front, black where none
// lies. `out` holds the target's pixels, `width` a row.
void Compose(const std::vector<Piece>& pieces, const Target& target, const gdi::Box& box, uint32_t* out);

// Adds `box` to `boxes`; past a handful of them they become their bounding
// box, so a buffer that missed many frames is brought up to date at once.
void AddBox(std::vector<gdi::Box>* boxes, const gdi::Box& box);

}  // namespace win16::backend::wayland
