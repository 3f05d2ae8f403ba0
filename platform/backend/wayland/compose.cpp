/*
 * Finds which parts of a target differ between two frames and paints such parts from the pieces'
 * surfaces. Changes() compares the frames piece by piece and passes the damage through AddBox(),
 * which keeps the list short; Compose() fills one box of a pixel buffer. Both clip a piece to its
 * rect, its surface's size and the target, so they agree on what it covers. Nothing is kept
 * between calls.
 */
#include "platform/backend/wayland/compose.h"

#include <algorithm>
#include <cstring>

#include "platform/backend/damage.h"

namespace win16::backend::wayland {
namespace {

constexpr size_t kMaxBoxes = 32;

gdi::Box Local(const RECT& r, const Target& t) {
  return gdi::Box{r.left - t.origin.x, r.top - t.origin.y, r.right - t.origin.x, r.bottom - t.origin.y}.Intersect(
      t.Bounds());
}

// Where the piece's surface lies in the target: its rect's corner, its
// surface's size.
gdi::Box Placed(const Piece& p, const Target& t) {
  const int left = p.rect.left - t.origin.x;
  const int top = p.rect.top - t.origin.y;
  return gdi::Box{left, top, left + p.surface->Width(), top + p.surface->Height()};
}

// Leaves the generation out: a piece equal in this but not under == was only drawn into.
bool SamePlace(const Piece& a, const Piece& b) {
  return a.surface == b.surface && a.rect.left == b.rect.left && a.rect.top == b.rect.top &&
         a.rect.right == b.rect.right && a.rect.bottom == b.rect.bottom;
}

bool Inside(const gdi::Box& inner, const gdi::Box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

std::vector<gdi::Box> Changes(const std::vector<Piece>& had, const std::vector<Piece>& want, const Target& target) {
  DamageGrid grid;
  grid.Reset(target.width, target.height);
  const size_t n = std::max(had.size(), want.size());
  // Pieces are paired by their index, so one inserted at the back shifts the rest, and each
  // shifted pair counts as changed.
  for (size_t i = 0; i < n; ++i) {
    const Piece* a = i < had.size() ? &had[i] : nullptr;
    const Piece* b = i < want.size() ? &want[i] : nullptr;
    if (a && b && *a == *b) continue;
    if (a && b && SamePlace(*a, *b)) {
      // Drawn in, where it was: the tiles drawn since.
      const gdi::Box at = Placed(*b, target);
      grid.AddChanges(*b->surface, a->generation, at.left, at.top, Local(b->rect, target).Intersect(at));
      continue;
    }
    // A piece that moved or came and went: where it was and where it is.
    if (a) grid.Add(Local(a->rect, target).Intersect(Placed(*a, target)));
    if (b) grid.Add(Local(b->rect, target).Intersect(Placed(*b, target)));
  }
  std::vector<gdi::Box> out;
  for (const DamageGrid::Rect& r : grid.Take()) AddBox(&out, r.box);
  return out;
}

void Compose(const std::vector<Piece>& pieces, const Target& target, const gdi::Box& box, uint32_t* out) {
  const gdi::Box area = box.Intersect(target.Bounds());
  if (area.Empty()) return;
  const size_t stride = static_cast<size_t>(target.width);
  // Only pieces from the front-most one that covers the whole area are seen.
  size_t first = 0;
  // Searched from the front, so that whatever lies behind a covering piece is not read at all.
  for (size_t i = pieces.size(); i-- > 0;) {
    if (Inside(area, Local(pieces[i].rect, target).Intersect(Placed(pieces[i], target)))) {
      first = i;
      break;
    }
  }
  // Asked again because `first` is 0 both when piece 0 covers the area and when no piece does.
  const bool covered =
      !pieces.empty() && Inside(area, Local(pieces[first].rect, target).Intersect(Placed(pieces[first], target)));
  if (!covered) {
    for (int y = area.top; y < area.bottom; ++y)
      std::memset(out + static_cast<size_t>(y) * stride + area.left, 0,
                  static_cast<size_t>(area.right - area.left) * sizeof(uint32_t));
  }
  for (size_t i = covered ? first : 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const gdi::Box at = Placed(p, target);
    const gdi::Box part = area.Intersect(Local(p.rect, target)).Intersect(at);
    if (part.Empty()) continue;
    // Read() takes the surface's own coordinates: with `at` starting at (10, 10), a part starting
    // at (15, 12) is read from (5, 2). The output pointer stays in target coordinates.
    p.surface->Read(part.Offset(-at.left, -at.top), out + static_cast<size_t>(part.top) * stride + part.left, stride);
  }
}

void AddBox(std::vector<gdi::Box>* boxes, const gdi::Box& box) {
  if (box.Empty()) return;
  // Only a box wholly inside an earlier one is dropped; boxes that partly overlap are both kept.
  for (const gdi::Box& b : *boxes) {
    if (Inside(box, b)) return;
  }
  boxes->push_back(box);
  if (boxes->size() <= kMaxBoxes) return;
  gdi::Box all{};
  // The 33rd box lands here: all 33 become one, and later boxes are added after it.
  for (const gdi::Box& b : *boxes) all = all.Union(b);
  boxes->assign(1, all);
}

}  // namespace win16::backend::wayland
