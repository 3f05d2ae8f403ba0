// The run-time library the saver calls, with the platform's 16-bit behaviour:
// the same random sequence on every machine and integers that wrap at 16 bits.
#include "platform/crt/crt.h"

#include <cstring>

#include "platform/layer.h"
#include "platform/user/clock.h"
#include "platform/win16.h"

namespace win16 {
namespace {
}

// Linear congruential: state = state * 214013 + 2531011 (mod 2^32); the result
// is bits 16 to 30 of the state.
INT rand() {
  layer().crt.randState = layer().crt.randState * 214013u + 2531011u;
  return static_cast<INT>((layer().crt.randState >> 16) & 0x7FFFu);
}

void srand(UINT seed) { layer().crt.randState = seed; }

INT atoi(LPCSTR s) {
  if (!s) return 0;
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  uint16_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*s - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<INT>(value);
}

INT isprint(INT c) { return (c >= 0x20 && c <= 0x7E) ? 1 : 0; }

LONG time(LONG* tloc) {
  const auto now = static_cast<LONG>(clock::CalendarSeconds());
  if (tloc) *tloc = now;
  return now;
}

void* _fmemset(void* dst, INT c, size_t n) { return std::memset(dst, c, n); }

}  // namespace win16
