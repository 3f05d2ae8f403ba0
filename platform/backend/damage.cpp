#include "platform/backend/damage.h"

#include <algorithm>

namespace win16::backend {

void DamageGrid::Reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  cols_ = (width_ + kCell - 1) / kCell;
  rows_ = (height_ + kCell - 1) / kCell;
  dirty_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), false);
  lit_.assign(dirty_.size(), false);
}

bool DamageGrid::Empty() const { return std::none_of(dirty_.begin(), dirty_.end(), [](bool d) { return d; }); }

void DamageGrid::Mark(std::vector<bool>& cells, const gdi::Box& box) {
  const gdi::Box b = box.Intersect({0, 0, width_, height_});
  if (b.Empty()) return;
  for (int y = b.top / kCell; y <= (b.bottom - 1) / kCell; ++y) {
    for (int x = b.left / kCell; x <= (b.right - 1) / kCell; ++x) cells[static_cast<size_t>(y * cols_ + x)] = true;
  }
}

void DamageGrid::Add(const gdi::Box& box) { Mark(dirty_, box); }

void DamageGrid::AddChanges(const gdi::Surface& surface, uint64_t since, int dx, int dy, const gdi::Box& clip) {
  surface.ForEachChange(since, [&](const gdi::Box& tile, bool) { Mark(dirty_, tile.Offset(dx, dy).Intersect(clip)); });
}

void DamageGrid::Light(const gdi::Surface& surface, int dx, int dy, const gdi::Box& clip) {
  surface.ForEachChange(0, [&](const gdi::Box& tile, bool lit) {
    if (lit) Mark(lit_, tile.Offset(dx, dy).Intersect(clip));
  });
}

std::vector<DamageGrid::Rect> DamageGrid::Take() {
  std::vector<Rect> done;
  // Rects still open at the row above, in cells: they grow down while the
  // next row has the same run.
  struct Open {
    int left, right, top;
    bool lit;
  };
  std::vector<Open> open, next;
  auto close = [&](const Open& o, int bottom) {
    done.push_back({gdi::Box{o.left * kCell, o.top * kCell, std::min(width_, o.right * kCell),
                             std::min(height_, bottom * kCell)},
                    o.lit});
  };
  for (int y = 0; y <= rows_; ++y) {
    next.clear();
    for (int x = 0; y < rows_ && x < cols_;) {
      const size_t at = static_cast<size_t>(y * cols_ + x);
      if (!dirty_[at]) {
        ++x;
        continue;
      }
      const bool lit = lit_[at];
      int end = x + 1;
      while (end < cols_ && dirty_[static_cast<size_t>(y * cols_ + end)] && lit_[static_cast<size_t>(y * cols_ + end)] == lit)
        ++end;
      const auto same = std::find_if(open.begin(), open.end(),
                                     [&](const Open& o) { return o.left == x && o.right == end && o.lit == lit; });
      if (same != open.end()) {
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back({x, end, y, lit});
      }
      x = end;
    }
    for (const Open& o : open) close(o, y);
    open.swap(next);
  }
  std::fill(dirty_.begin(), dirty_.end(), false);
  std::fill(lit_.begin(), lit_.end(), false);
  return done;
}

}  // namespace win16::backend
