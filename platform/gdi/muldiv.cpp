// MulDiv: the platform's scaling helper, used to turn points into pixels.
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/api.h"

namespace win16 {

INT MulDiv(INT a, INT b, INT c) {
  if (c == 0) return -1;
  const int64_t num = static_cast<int32_t>(a) * static_cast<int32_t>(b);  // fits in 32 bits
  const int64_t den = c;
  const int64_t magnitude = (std::llabs(num) + std::llabs(den) / 2) / std::llabs(den);  // halves away from zero
  const int64_t q = (num < 0) != (den < 0) ? -magnitude : magnitude;
  if (q < INT16_MIN || q > INT16_MAX) return -1;
  return static_cast<INT>(q);
}

}  // namespace win16
