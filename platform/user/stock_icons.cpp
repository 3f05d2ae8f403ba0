// Our stock icons, drawn in code: each is a few filled shapes laid over one
// another, with 4x4 samples per pixel so that the edges are smooth. Shapes
// are placed on the 32-pixel grid and drawn at any size, so a larger icon is
// as crisp as the small one.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/user/icons.h"

namespace win16::icons {
namespace {

using Shape = std::function<bool(double x, double y)>;

constexpr int kSamples = 4;
constexpr double kPi = 3.14159265358979323846;

Shape Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// A stroke of half-width `w` from (x0, y0) to (x1, y1) with round ends.
Shape Bar(double x0, double y0, double x1, double y1, double w) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= w * w;
  };
}

// The triangle with its corners at the three points, grown by `grow` on every side.
Shape Triangle(double ax, double ay, double bx, double by, double cx, double cy, double grow) {
  return [=](double x, double y) {
    const double pts[3][2] = {{ax, ay}, {bx, by}, {cx, cy}};
    const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    for (int i = 0; i < 3; ++i) {
      const double* p = pts[i];
      const double* q = pts[(i + 1) % 3];
      const double ex = q[0] - p[0], ey = q[1] - p[1];
      const double side = (ex * (y - p[1]) - ey * (x - p[0])) * (area > 0 ? 1 : -1);
      if (side < -grow * std::hypot(ex, ey)) return false;
    }
    return true;
  };
}

// The part of a ring between two angles (degrees, y pointing down, 0 = right).
Shape Arc(double cx, double cy, double r, double w, double fromDeg, double toDeg) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    if (d < r - w || d > r + w) return false;
    double a = std::atan2(y - cy, x - cx) * 180 / kPi;
    while (a < fromDeg) a += 360;
    while (a >= fromDeg + 360) a -= 360;
    return a <= toDeg;
  };
}

// 0x00RRGGBB laid over the image with the shape's coverage.
void Layer(Image& img, const Shape& shape, uint32_t rgb) {
  const double grid = static_cast<double>(kIconSize) / img.width;  // grid units per pixel
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          hits += shape((x + (sx + 0.5) / kSamples) * grid, (y + (sy + 0.5) / kSamples) * grid);
        }
      }
      if (!hits) continue;
      const double a = static_cast<double>(hits) / (kSamples * kSamples);
      uint32_t& px = img.argb[static_cast<size_t>(y) * img.width + x];
      const double da = (px >> 24) / 255.0;
      const double outA = a + da * (1 - a);
      uint32_t out = static_cast<uint32_t>(std::lround(outA * 255)) << 24;
      for (int shift = 0; shift <= 16; shift += 8) {
        const double s = (rgb >> shift) & 0xFF;
        const double d = (px >> shift) & 0xFF;
        const double c = (s * a + d * da * (1 - a)) / outA;
        out |= static_cast<uint32_t>(std::lround(c)) << shift;
      }
      px = out;
    }
  }
}

Image Blank(int size) { return Image{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size, 0)}; }

// A red stop disc with a white cross.
Image Stop(int size) {
  Image img = Blank(size);
  Layer(img, Disc(16, 16, 15.5), 0x800000);
  Layer(img, Disc(16, 16, 14), 0xE01818);
  Layer(img, Bar(10.5, 10.5, 21.5, 21.5, 2.4), 0xFFFFFF);
  Layer(img, Bar(21.5, 10.5, 10.5, 21.5, 2.4), 0xFFFFFF);
  return img;
}

// A yellow warning triangle with a black exclamation mark.
Image Exclamation(int size) {
  Image img = Blank(size);
  Layer(img, Triangle(16, 2, 30.5, 29.5, 1.5, 29.5, 0.8), 0x000000);
  Layer(img, Triangle(16, 2, 30.5, 29.5, 1.5, 29.5, -0.9), 0xFFE000);
  Layer(img, Bar(16, 11, 16, 20, 1.8), 0x000000);
  Layer(img, Disc(16, 24.8, 2.0), 0x000000);
  return img;
}

// A white disc ringed in navy with a navy question mark.
Image Question(int size) {
  Image img = Blank(size);
  Layer(img, Disc(16, 16, 15.5), 0x000080);
  Layer(img, Disc(16, 16, 14), 0xFFFFFF);
  Layer(img, Arc(16, 12, 5, 1.9, -200, 60), 0x000080);
  Layer(img, Bar(18.5, 16.3, 16, 18.8, 1.9), 0x000080);
  Layer(img, Bar(16, 18.8, 16, 20.5, 1.9), 0x000080);
  Layer(img, Disc(16, 25, 2.1), 0x000080);
  return img;
}

// A blue disc with a white "i", the information sign.
Image Information(int size) {
  Image img = Blank(size);
  Layer(img, Disc(16, 16, 15.5), 0x00306E);
  Layer(img, Disc(16, 16, 14), 0x1838C8);
  Layer(img, Disc(16, 8.8, 2.3), 0xFFFFFF);
  Layer(img, Bar(16, 14, 16, 24, 2.1), 0xFFFFFF);
  return img;
}

}  // namespace

std::optional<Image> StockImage(WORD id, int size) {
  if (size <= 0) return std::nullopt;
  switch (id) {
    case IDI_HAND: return Stop(size);
    case IDI_EXCLAMATION: return Exclamation(size);
    case IDI_QUESTION: return Question(size);
    case IDI_ASTERISK: return Information(size);
    default: return std::nullopt;
  }
}

}  // namespace win16::icons
