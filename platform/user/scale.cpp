/*
 * Settles one scale factor for the display and turns pixel lengths and font heights into scaled
 * ones with it. The first call that needs the factor picks it from the environment and the
 * backend; the layer's state then keeps it for later calls.
 */
#include "platform/user/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/backend/display_scale.h"
#include "platform/layer.h"

namespace win16::scale {
namespace {

double FromText(const char* text) { return text ? backend::display_scale::PositiveNumber(text) : 0; }

}  // namespace

double Choose(const Sources& s) {
  auto number = [](double v) { return std::isfinite(v) && v > 0 ? v : 0; };
  // The order is the priority: the first positive value wins and is clamped, and the rest are
  // ignored.
  for (const double v : {FromText(s.marvistoScale), number(s.backend), FromText(s.gdkScale), FromText(s.qtScaleFactor),
                         number(s.guessed)}) {
    if (v > 0) return std::clamp(v, kMinScale, kMaxScale);
  }
  return 1;
}

double DisplayScale() {
  if (layer().scale.chosen <= 0) {
    const backend::Backend& b = backend::Current();
    layer().scale.chosen = Choose({std::getenv("MARVISTO_SCALE"), b.Scale(), std::getenv("GDK_SCALE"),
                                   std::getenv("QT_SCALE_FACTOR"), b.GuessedScale()});
  }
  return layer().scale.chosen;
}

int Px(int pixels, double factor) {
  const long v = std::lround(pixels * factor);
  // A length that is not zero never vanishes: 1 at a factor of 0.4 rounds to 0 and becomes 1.
  if (pixels > 0 && v < 1) return 1;
  if (pixels < 0 && v > -1) return -1;
  return static_cast<int>(v);
}

int Px(int pixels) { return Px(pixels, DisplayScale()); }

// Rounds towards zero, unlike Px: -11 at 1.5 gives -16 here and -17 there.
int FontPx(int pixels, double factor) {
  // A hair is added so that a product meant to be whole is not taken down.
  const long v = static_cast<long>(std::floor(std::abs(pixels) * factor + 1e-6));
  const long at = std::max(v, pixels != 0 ? 1L : 0L);
  return static_cast<int>(pixels < 0 ? -at : at);
}

int FontPx(int pixels) { return FontPx(pixels, DisplayScale()); }


}  // namespace win16::scale
