// Internal: what of a target (a window, a buffer) must be sent again, kept
// as cells of the surfaces' tile size, and given back as few rectangles,
// each either black in every layer (the display fills it itself) or holding
// something drawn (composed and uploaded). A target kept from frame to frame
// also remembers where in each cell it may show anything but black, so that
// the rectangles cover only the ink that is drawn now and the ink shown
// before, not the whole cells.
#pragma once

#include <cstdint>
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

  // A target of this size with nothing to send, whose pixels are not known
  // (`black`: known to be all black, as a new window is).
  void Reset(int width, int height, bool black = false);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return !anyDirty_; }
  // `box` (target coordinates) is to be sent again, whatever the target
  // shows there now.
  void Add(const gdi::Box& box);
  // The tiles of `surface` changed after generation `since`, the surface's
  // (0, 0) lying at (dx, dy) in the target, seen only within `clip`.
  void AddChanges(const gdi::Surface& surface, uint64_t since, int dx, int dy, const gdi::Box& clip);
  // Where `surface` (placed as above) may hold anything but black. Without
  // it, every cell to send is black and sent whole.
  void Light(const gdi::Surface& surface, int dx, int dy, const gdi::Box& clip);
  // The parts of the cells to send, runs of a row merged, then rows of the
  // same runs; the grid is empty afterwards and takes the target to show
  // what was lit.
  std::vector<Rect> Take();

 private:
  // A box within one cell, in the cell's own coordinates: four bytes, for
  // a screen has thousands of cells.
  struct Part {
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
  };
  static_assert(kCell <= 255, "a cell's coordinates are kept in a byte");

  gdi::Box CellBox(int x, int y) const;
  gdi::Box Unpack(const Part& p, int x, int y) const;
  static Part Pack(const gdi::Box& b, int x, int y);
  void Mark(const gdi::Box& box, bool unknown);

  int width_ = 0;
  int height_ = 0;
  int cols_ = 0;
  int rows_ = 0;
  // A byte a cell, not a bit: these are read and written for every cell a
  // frame touches.
  std::vector<uint8_t> dirty_;
  std::vector<uint8_t> dirtyRow_;  // some cell of the row is dirty: the others are skipped whole
  bool anyDirty_ = false;
  // The dirty cells' bounding box, in cells: Light and Take look only
  // there, so a frame costs what it changed, not the target's size.
  gdi::Box dirtyCells_;
  std::vector<Part> ink_;    // where the layers may hold anything but black
  std::vector<Part> shown_;  // where the target may show anything but black
};

}  // namespace win16::backend
