#include "platform/backend/damage.h"

#include <algorithm>

namespace win16::backend {

void DamageGrid::Reset(int width, int height, bool black) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  cols_ = (width_ + kCell - 1) / kCell;
  rows_ = (height_ + kCell - 1) / kCell;
  const size_t cells = static_cast<size_t>(cols_) * static_cast<size_t>(rows_);
  dirty_.assign(cells, 0);
  dirtyRow_.assign(static_cast<size_t>(rows_), 0);
  anyDirty_ = false;
  dirtyCells_ = {};
  ink_.assign(cells, Part{});
  shown_.resize(cells);
  for (int y = 0; y < rows_; ++y) {
    for (int x = 0; x < cols_; ++x) shown_[static_cast<size_t>(y * cols_ + x)] = black ? Part{} : Pack(CellBox(x, y), x, y);
  }
}

gdi::Box DamageGrid::CellBox(int x, int y) const {
  return {x * kCell, y * kCell, std::min(width_, (x + 1) * kCell), std::min(height_, (y + 1) * kCell)};
}

gdi::Box DamageGrid::Unpack(const Part& p, int x, int y) const {
  if (p.Empty()) return {};
  return {x * kCell + p.left, y * kCell + p.top, x * kCell + p.right, y * kCell + p.bottom};
}

// `b` must lie within cell (x, y), or the offsets would not fit their bytes.
DamageGrid::Part DamageGrid::Pack(const gdi::Box& b, int x, int y) {
  if (b.Empty()) return {};
  return {static_cast<uint8_t>(b.left - x * kCell), static_cast<uint8_t>(b.top - y * kCell),
          static_cast<uint8_t>(b.right - x * kCell), static_cast<uint8_t>(b.bottom - y * kCell)};
}

void DamageGrid::Mark(const gdi::Box& box, bool unknown) {
  const gdi::Box b = box.Intersect({0, 0, width_, height_});
  if (b.Empty()) return;
  anyDirty_ = true;
  const gdi::Box cells{b.left / kCell, b.top / kCell, (b.right - 1) / kCell + 1, (b.bottom - 1) / kCell + 1};
  dirtyCells_ = dirtyCells_.Empty() ? cells : dirtyCells_.Union(cells);
  for (int y = cells.top; y < cells.bottom; ++y) {
    dirtyRow_[static_cast<size_t>(y)] = 1;
    for (int x = cells.left; x < cells.right; ++x) {
      const size_t at = static_cast<size_t>(y * cols_ + x);
      dirty_[at] = 1;
      if (unknown) shown_[at] = Pack(CellBox(x, y), x, y);
    }
  }
}

void DamageGrid::Add(const gdi::Box& box) { Mark(box, true); }

void DamageGrid::AddChanges(const gdi::Surface& surface, uint64_t since, int dx, int dy, const gdi::Box& clip) {
  // Tiles come a row at a time, left to right: a run of them that touch
  // marks the same cells as each of them would, in one call.
  gdi::Box run;
  surface.ForEachChange(since, [&](const gdi::Box& tile, const gdi::Box&) {
    if (!run.Empty() && run.top == tile.top && run.right == tile.left) {
      run.right = tile.right;
      return;
    }
    if (!run.Empty()) Mark(run.Offset(dx, dy).Intersect(clip), false);
    run = tile;
  });
  if (!run.Empty()) Mark(run.Offset(dx, dy).Intersect(clip), false);
}

void DamageGrid::Light(const gdi::Surface& surface, int dx, int dy, const gdi::Box& clip) {
  // Ink is read only where cells are dirty: what lies elsewhere is not sent.
  const gdi::Box dirty{dirtyCells_.left * kCell, dirtyCells_.top * kCell, dirtyCells_.right * kCell,
                       dirtyCells_.bottom * kCell};
  const gdi::Box area = clip.Intersect({0, 0, width_, height_}).Intersect(dirty);
  if (area.Empty()) return;
  surface.ForEachInk(area.Offset(-dx, -dy), [&](const gdi::Box&, const gdi::Box& ink) {
    const gdi::Box b = ink.Offset(dx, dy).Intersect(area);
    if (b.Empty()) return;
    // A tile of a layer placed off the cells' grid ink in up to four cells.
    for (int y = b.top / kCell; y <= (b.bottom - 1) / kCell; ++y) {
      for (int x = b.left / kCell; x <= (b.right - 1) / kCell; ++x) {
        const size_t at = static_cast<size_t>(y * cols_ + x);
        ink_[at] = Pack(Unpack(ink_[at], x, y).Union(b.Intersect(CellBox(x, y))), x, y);
      }
    }
  });
}

std::vector<DamageGrid::Rect> DamageGrid::Take() {
  std::vector<Rect> done;
  // Rects still open at the row above: they grow down while the next row
  // has the same run.
  std::vector<Rect> open, next;
  // Each dirty cell's part to send, a row at a time: where it is lit now and
  // where it showed ink before (that must go black); nothing when it
  // neither is nor was.
  std::vector<Rect> part(static_cast<size_t>(cols_));
  const gdi::Box d = dirtyCells_;
  // One row past the last dirty one closes what is still open.
  for (int y = d.top; y <= d.bottom && (y > d.top || !d.Empty()); ++y) {
    next.clear();
    const bool row = y < d.bottom && dirtyRow_[static_cast<size_t>(y)] != 0;
    for (int x = d.left; row && x < d.right; ++x) {
      const size_t at = static_cast<size_t>(y * cols_ + x);
      part[static_cast<size_t>(x)] = {};
      if (dirty_[at] == 0) continue;
      const gdi::Box ink = Unpack(ink_[at], x, y);
      part[static_cast<size_t>(x)] = {ink.Union(Unpack(shown_[at], x, y)), !ink.Empty()};
      shown_[at] = ink_[at];
    }
    for (int x = d.left; row && x < d.right;) {
      const Rect& first = part[static_cast<size_t>(x)];
      if (first.box.Empty()) {
        ++x;
        continue;
      }
      Rect run = first;
      int end = x + 1;
      for (; end < d.right; ++end) {
        const Rect& r = part[static_cast<size_t>(end)];
        if (r.box.Empty() || r.lit != run.lit) break;
        run.box = run.box.Union(r.box);
      }
      const auto same = std::find_if(open.begin(), open.end(), [&](const Rect& o) {
        return o.lit == run.lit && o.box.left == run.box.left && o.box.right == run.box.right &&
               o.box.bottom == run.box.top;
      });
      if (same != open.end()) {
        run.box.top = same->box.top;
        open.erase(same);
      }
      next.push_back(run);
      x = end;
    }
    done.insert(done.end(), open.begin(), open.end());
    open.swap(next);
  }
  for (int y = d.top; y < d.bottom; ++y) {
    dirtyRow_[static_cast<size_t>(y)] = 0;
    const size_t row = static_cast<size_t>(y * cols_);
    for (int x = d.left; x < d.right; ++x) {
      dirty_[row + static_cast<size_t>(x)] = 0;
      ink_[row + static_cast<size_t>(x)] = Part{};
    }
  }
  anyDirty_ = false;
  dirtyCells_ = {};
  return done;
}

}  // namespace win16::backend
