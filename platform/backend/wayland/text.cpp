/*
 * Turns Windows-1252 bytes into UTF-8 one at a time, each by way of its Unicode code point, as
 * one, two or three bytes.
 */
#include "platform/backend/wayland/text.h"

#include "platform/gdi/charset.h"

namespace win16::backend::wayland {

std::string Utf8FromAnsi(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    uint32_t u = gdi::AnsiToUnicode(static_cast<uint8_t>(c));
    if (u >= 0x80 && u < 0xA0) u = 0xFFFD;  // the five unassigned codes
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Three bytes are enough for Windows-1252: 0x80, the euro sign U+20AC, becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace win16::backend::wayland
