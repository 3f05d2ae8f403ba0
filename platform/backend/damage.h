// Internal: what of a target (a window, a buffer) must be sent again, kept
// as cells of the surfaces' tile size, and given back as few rectangles,
// each either all black in every layer (the display fills it itself) or
// holding something drawn (composed and uploaded).
#pragma once

#include <vector>

#include "platform/gdi/surface.h"

namespace win16::backend {

class DamageGrid {
 public:
  static constexpr int kCell = gdi::Surface::kTile;

  struct Rect {
    gdi::Box box;  // target coordinates, within its bounds
    bool lit = false;
  };

  // A target of this size with nothing to send.
  void Reset(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const;
  // `box` (target coordinates) is to be sent again.
  void Add(const gdi::Box& box);
  // The tiles of `surface` changed after generation `since`, the surface's
  // (0, 0) lying at (dx, dy) in the target, seen only within `clip`.
  void AddChanges(const gdi::Surface& surface, uint64_t since, int dx, int dy, const gdi::Box& clip);
  // Where `surface` (placed as above) may hold anything but black.
  void Light(const gdi::Surface& surface, int dx, int dy, const gdi::Box& clip);
  // The cells to send, runs of a row merged, then rows of the same runs;
  // the grid is empty afterwards.
  std::vector<Rect> Take();

 private:
  void Mark(std::vector<bool>& cells, const gdi::Box& box);

  int width_ = 0;
  int height_ = 0;
  int cols_ = 0;
  int rows_ = 0;
  std::vector<bool> dirty_;
  std::vector<bool> lit_;
};

}  // namespace win16::backend
