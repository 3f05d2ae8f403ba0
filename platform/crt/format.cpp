// wsprintf and sprintf for the formats the program uses: %d %i %u %x %X %c %s
// %%, with flags '-' and '0', a width, and the 'l' size for 32-bit values.
// Arguments follow the platform's widths: a plain %d or %u takes a 16-bit
// value, so -1 printed with %u is 65535.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/win16.h"

namespace win16 {
namespace {

// The platform's wsprintf never writes more than 1024 bytes.
constexpr size_t kMaxOutput = 1024;

class Out {
 public:
  explicit Out(char* buf) : buf_(buf) {}
  void Put(char c) {
    if (n_ < kMaxOutput - 1) buf_[n_++] = c;
  }
  void Pad(size_t count, char c) {
    while (count-- > 0) Put(c);
  }
  INT Finish() {
    buf_[n_] = '\0';
    return static_cast<INT>(n_);
  }

 private:
  char* buf_;
  size_t n_ = 0;
};

void Field(Out& out, const char* text, size_t len, size_t width, bool left, char pad, bool negative) {
  const size_t total = len + (negative ? 1 : 0);
  const size_t fill = width > total ? width - total : 0;
  if (!left && pad == ' ') out.Pad(fill, ' ');
  if (negative) out.Put('-');
  if (!left && pad == '0') out.Pad(fill, '0');
  for (size_t i = 0; i < len; ++i) out.Put(text[i]);
  if (left) out.Pad(fill, ' ');
}

size_t Digits(char* tmp, uint32_t v, unsigned base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char rev[16];
  size_t n = 0;
  do {
    rev[n++] = digits[v % base];
    v /= base;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) tmp[i] = rev[n - 1 - i];
  return n;
}

INT Format(char* buf, const char* fmt, va_list ap) {
  Out out(buf);
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    ++p;
    bool left = false;
    char pad = ' ';
    for (; *p == '-' || *p == '0'; ++p) {
      if (*p == '-') left = true;
      else pad = '0';
    }
    if (left) pad = ' ';
    size_t width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + static_cast<size_t>(*p - '0');
    bool wide = false;
    if (*p == 'l') {
      wide = true;
      ++p;
    }
    char tmp[16];
    switch (*p) {
      case 'd':
      case 'i': {
        const int32_t v = wide ? va_arg(ap, int32_t) : static_cast<int16_t>(va_arg(ap, int));
        const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        Field(out, tmp, Digits(tmp, mag, 10, false), width, left, pad, v < 0);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const uint32_t v = wide ? va_arg(ap, uint32_t) : static_cast<uint16_t>(va_arg(ap, int));
        const unsigned base = *p == 'u' ? 10 : 16;
        Field(out, tmp, Digits(tmp, v, base, *p == 'X'), width, left, pad, false);
        break;
      }
      case 'c': {
        tmp[0] = static_cast<char>(va_arg(ap, int));
        Field(out, tmp, 1, width, left, ' ', false);
        break;
      }
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        Field(out, s, std::strlen(s), width, left, ' ', false);
        break;
      }
      case '%':
        out.Put('%');
        break;
      case '\0':
        return out.Finish();
      default:  // an unknown conversion is copied as it stands
        out.Put('%');
        out.Put(*p);
        break;
    }
  }
  return out.Finish();
}

}  // namespace

INT wsprintf(LPSTR buf, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const INT n = Format(buf, fmt, ap);
  va_end(ap);
  return n;
}

INT sprintf(LPSTR buf, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const INT n = Format(buf, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace win16
