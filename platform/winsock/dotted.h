// Internal: the dotted forms of an IPv4 address that inet_addr reads.
//
// "a.b.c.d", "a.b.c" (c fills 16 bits), "a.b" (b fills 24 bits) and "a" (32
// bits); each part decimal, octal with a leading 0, or hexadecimal with 0x.
// Nothing else is allowed anywhere, not even a blank, so a host name that only
// starts with digits ("1.2.3.4.example") is not mistaken for an address.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace win16::winsock {

namespace dotted_detail {

constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One part at the front of `text`, which it consumes; nullopt when there are no
// digits or the value passes 32 bits.
constexpr std::optional<uint64_t> TakePart(std::string_view& text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
    if (text.empty() || DigitValue(text.front()) >= base) return std::nullopt;
  } else if (text[0] == '0') {
    base = 8;
  }
  uint64_t value = 0;
  while (!text.empty() && DigitValue(text.front()) < base) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text.front()));
    if (value > 0xFFFFFFFFu) return std::nullopt;
    text.remove_prefix(1);
  }
  return value;
}

}  // namespace dotted_detail

// The address in host byte order, or nullopt when `text` is not one.
constexpr std::optional<uint32_t> ParseDotted(std::string_view text) {
  uint64_t parts[4] = {};
  int count = 0;
  for (;;) {
    const auto part = dotted_detail::TakePart(text);
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (text.empty()) break;
    if (text.front() != '.' || count == 4) return std::nullopt;
    text.remove_prefix(1);
  }
  // Every part but the last is one byte; the last fills the bytes left.
  uint32_t value = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    value |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
  }
  const int lastBits = 32 - 8 * (count - 1);
  const uint64_t lastLimit = (uint64_t{1} << lastBits) - 1;
  if (parts[count - 1] > lastLimit) return std::nullopt;
  return value | static_cast<uint32_t>(parts[count - 1]);
}

}  // namespace win16::winsock
