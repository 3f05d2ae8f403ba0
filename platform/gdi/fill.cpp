// Rectangles and lines: FillRect, FrameRect, Rectangle, MoveTo, LineTo.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/colour.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"

namespace win16 {
namespace {

using gdi::Box;
using gdi::Canvas;

// On and off runs of the styled pens, in pixels.
std::vector<int> PatternOf(INT style) {
  // Runs alternate, starting with an on run, so the count must be even for the pattern to repeat
  // properly. An empty list means an unbroken line.
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// A pen's stroke, keeping its place in the dash pattern from one segment to
// the next so a styled outline runs on round its corners.
class Stroke {
 public:
  // Patterns apply to pens one pixel wide; a wider styled pen draws solid.
  Stroke(Canvas canvas, const gdi::objects::Pen& pen)
      : canvas_(canvas), xrgb_(gdi::ToXrgb(pen.color)), width_(pen.width),
        pattern_(pen.width == 1 ? PatternOf(pen.style) : std::vector<int>{}), visible_(pen.style != PS_NULL) {}

  // Bresenham from (x0, y0) to (x1, y1), the end point left out.
  void Line(int x0, int y0, int x1, int y1) {
    // dy is kept negative, so err weighs both axes in one sum. From (0, 0) to (3, 1): err starts
    // at 2, the dots fall on (0, 0), (1, 0) and (2, 1), and the loop stops on reaching (3, 1).
    // Equal end points draw nothing.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      Dot(x0, y0);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

 private:
  void Dot(int x, int y) {
    bool on = true;
    if (!pattern_.empty()) {
      int total = 0;
      for (int run : pattern_) total += run;
      // The step counts even where the clip hides the pixel, so clipping does not shift the
      // dashes. For {3, 3} the total is 6: step 4 passes the first run, leaves 1, and lands in run
      // 1, which is off because odd runs are gaps.
      int at = step_++ % total;
      for (size_t i = 0; i < pattern_.size(); ++i) {
        if (at < pattern_[i]) {
          on = i % 2 == 0;
          break;
        }
        at -= pattern_[i];
      }
    }
    if (!visible_ || !on) return;
    if (width_ <= 1) {
      canvas_.Plot(x, y, xrgb_);
    } else {
      // A square about the point: width 3 at x = 10 covers 9 to 11, width 2 covers 9 and 10.
      const int half = width_ / 2;
      canvas_.Fill({x - half, y - half, x - half + width_, y - half + width_}, xrgb_);
    }
  }

  Canvas canvas_;
  uint32_t xrgb_;
  int width_;
  std::vector<int> pattern_;
  bool visible_;
  int step_ = 0;
};

// A context whose pen handle no longer finds a pen draws with a default one, so callers need no
// null check.
const gdi::objects::Pen& PenOf(const gdi::dc::Context& c) {
  static const gdi::objects::Pen kBlack{};
  const gdi::objects::Pen* p = gdi::objects::FindPen(c.pen);
  return p ? *p : kBlack;
}

}  // namespace

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  const gdi::dc::Context* c = gdi::dc::Find(hdc);
  const gdi::objects::Brush* b = gdi::objects::FindBrush(brush);
  if (!c || !rect || !b) return 0;
  // A hollow brush paints nothing yet counts as success.
  if (!b->hollow) c->Paint().Fill({rect->left, rect->top, rect->right, rect->bottom}, gdi::ToXrgb(b->color));
  return 1;
}

INT FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  const gdi::dc::Context* c = gdi::dc::Find(hdc);
  const gdi::objects::Brush* b = gdi::objects::FindBrush(brush);
  if (!c || !rect || !b) return 0;
  if (b->hollow || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  Canvas canvas = c->Paint();
  const uint32_t xrgb = gdi::ToXrgb(b->color);
  const int l = rect->left, t = rect->top, r = rect->right, bt = rect->bottom;
  // Right and bottom are exclusive, hence the - 1 on the far edges. The strips overlap at the
  // corners, which does no harm as they share one colour.
  canvas.Fill({l, t, r, t + 1}, xrgb);
  canvas.Fill({l, bt - 1, r, bt}, xrgb);
  canvas.Fill({l, t, l + 1, bt}, xrgb);
  canvas.Fill({r - 1, t, r, bt}, xrgb);
  return 1;
}

// The outline lies inside the rectangle, the brush fills what it encloses.
BOOL Rectangle(HDC hdc, INT left, INT top, INT right, INT bottom) {
  const gdi::dc::Context* c = gdi::dc::Find(hdc);
  if (!c) return FALSE;
  // The corners may come in either order.
  const int l = std::min<int>(left, right), r = std::max<int>(left, right);
  const int t = std::min<int>(top, bottom), b = std::max<int>(top, bottom);
  if (r - l < 1 || b - t < 1) return TRUE;
  const gdi::objects::Pen& pen = PenOf(*c);
  const int inset = pen.style == PS_NULL ? 0 : pen.width;
  const gdi::objects::Brush* brush = gdi::objects::FindBrush(c->brush);
  Canvas canvas = c->Paint();
  if (brush && !brush->hollow) {
    // With no pen the fill is a pixel smaller on the right and bottom, as on the platform.
    const int shrink = pen.style == PS_NULL ? 1 : inset;
    // For (0, 0, 10, 10) a one-pixel pen leaves 1 to 8 for the brush on both axes; with no pen it
    // is 0 to 8.
    canvas.Fill({l + inset, t + inset, r - shrink, b - shrink}, gdi::ToXrgb(brush->color));
  }
  if (pen.style == PS_NULL) return TRUE;
  // Wide outlines are laid as bands inside the edges. Stroke would centre its squares on the edge
  // and paint outside the rectangle.
  if (pen.width > 1) {
    const uint32_t xrgb = gdi::ToXrgb(pen.color);
    const int w = pen.width;
    canvas.Fill({l, t, r, t + w}, xrgb);
    canvas.Fill({l, b - w, r, b}, xrgb);
    canvas.Fill({l, t, l + w, b}, xrgb);
    canvas.Fill({r - w, t, r, b}, xrgb);
    return TRUE;
  }
  // One Stroke for all four sides carries the dash position round the corners. Since Line leaves
  // out its end point, a corner is drawn by the side that starts there: a 10 by 10 rectangle takes
  // 9 dots a side, 36 in all.
  Stroke s(canvas, pen);
  s.Line(l, t, r - 1, t);
  s.Line(r - 1, t, r - 1, b - 1);
  s.Line(r - 1, b - 1, l, b - 1);
  s.Line(l, b - 1, l, t);
  return TRUE;
}

DWORD MoveTo(HDC hdc, INT x, INT y) {
  gdi::dc::Context* c = gdi::dc::Find(hdc);
  if (!c) return 0;
  const POINT old = c->position;
  c->position = {x, y};
  // The old position is packed with x in the low word and y in the high word, each cut to 16 bits.
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y)));
}

BOOL LineTo(HDC hdc, INT x, INT y) {
  gdi::dc::Context* c = gdi::dc::Find(hdc);
  if (!c) return FALSE;
  // A new Stroke per call, so the dash pattern starts afresh with each segment. The end point is
  // not drawn but becomes the position, where a following LineTo puts its first dot. A null pen
  // still moves the position.
  Stroke s(c->Paint(), PenOf(*c));
  s.Line(c->position.x, c->position.y, x, y);
  c->position = {x, y};
  return TRUE;
}

}  // namespace win16
