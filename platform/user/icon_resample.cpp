// Icons at sizes other than their artwork's: whole multiples repeat each
// pixel, so the artwork stays exactly as drawn; other sizes are filtered
// (Catmull-Rom, widened when shrinking) with premultiplied alpha, so soft
// edges keep their colour instead of darkening.
#include <algorithm>
#include <cmath>

#include "platform/user/icons.h"

namespace win16::icons {
namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0 to 1
};

Rgba Premultiplied(uint32_t argb) {
  const double a = (argb >> 24) / 255.0;
  return {((argb >> 16) & 0xFF) / 255.0 * a, ((argb >> 8) & 0xFF) / 255.0 * a, (argb & 0xFF) / 255.0 * a, a};
}

uint32_t Straight(const Rgba& p) {
  const double a = std::clamp(p.a, 0.0, 1.0);
  if (a <= 0.5 / 255) return 0;
  auto channel = [&](double c) {
    return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, a) / a * 255));
  };
  return static_cast<uint32_t>(std::lround(a * 255)) << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
}

double CatmullRom(double x) {
  x = std::abs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// For each of `to` output positions along an axis of `from` input ones: the
// inputs it takes and their weights, which sum to 1.
struct Tap {
  int index;
  double weight;
};
std::vector<std::vector<Tap>> Taps(int from, int to) {
  const double ratio = static_cast<double>(to) / from;
  const double widen = std::max(1.0, 1 / ratio);  // a shrink averages what falls into one pixel
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double centre = (i + 0.5) / ratio - 0.5;
    const int first = static_cast<int>(std::floor(centre - 2 * widen)) + 1;
    const int last = static_cast<int>(std::ceil(centre + 2 * widen)) - 1;
    double sum = 0;
    for (int j = first; j <= last; ++j) {
      const double w = CatmullRom((j - centre) / widen);
      if (w == 0) continue;
      taps[static_cast<size_t>(i)].push_back({std::clamp(j, 0, from - 1), w});
      sum += w;
    }
    for (Tap& t : taps[static_cast<size_t>(i)]) t.weight /= sum;
  }
  return taps;
}

Image Repeat(const Image& src, int width, int height) {
  Image out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.argb[static_cast<size_t>(y) * width + x] = src.At(x * src.width / width, y * src.height / height);
    }
  }
  return out;
}

}  // namespace

Image Resample(const Image& src, int width, int height) {
  if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0) return Image{};
  if (width % src.width == 0 && height % src.height == 0) return Repeat(src, width, height);

  const auto across = Taps(src.width, width);
  const auto down = Taps(src.height, height);
  std::vector<Rgba> rows(static_cast<size_t>(width) * src.height);
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba sum;
      for (const Tap& t : across[static_cast<size_t>(x)]) {
        const Rgba p = Premultiplied(src.At(t.index, y));
        sum.r += p.r * t.weight, sum.g += p.g * t.weight, sum.b += p.b * t.weight, sum.a += p.a * t.weight;
      }
      rows[static_cast<size_t>(y) * width + x] = sum;
    }
  }
  Image out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba sum;
      for (const Tap& t : down[static_cast<size_t>(y)]) {
        const Rgba& p = rows[static_cast<size_t>(t.index) * width + x];
        sum.r += p.r * t.weight, sum.g += p.g * t.weight, sum.b += p.b * t.weight, sum.a += p.a * t.weight;
      }
      out.argb[static_cast<size_t>(y) * width + x] = Straight(sum);
    }
  }
  return out;
}

}  // namespace win16::icons
