/*
 * Checks an icon file's header, then its directory, then each image's range, and returns the first
 * fault found as text, or nothing. Each size check comes before the reads it protects, since the
 * little-endian readers do no bounds checks.
 */
#include "tools/rc/ico_format.h"

#include <cstdint>

namespace win16::rc {
namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint16_t kTypeIcon = 1;

// The file is little-endian whatever the build machine is.
uint32_t Le16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

}  // namespace

std::optional<std::string> IcoFault(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return "shorter than the 6-byte header";
  if (Le16(bytes, 0) != 0) return "header reserved field is not 0";
  if (Le16(bytes, 2) != kTypeIcon)
    return "header type is " + std::to_string(Le16(bytes, 2)) + ", not 1 (icon)";
  const uint32_t count = Le16(bytes, 4);
  if (count == 0) return "no images";
  // The count is 16 bits, so this cannot overflow; two images end the directory at 6 + 16 * 2 =
  // 38.
  const size_t directoryEnd = kHeaderSize + kEntrySize * count;
  if (bytes.size() < directoryEnd) {
    return "directory of " + std::to_string(count) + " images runs past the end of the file";
  }
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = kHeaderSize + kEntrySize * i;
    // Held in 64 bits so that the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would be 0x10 in 32
    // bits and pass.
    const uint64_t size = Le32(bytes, entry + 8);
    const uint64_t offset = Le32(bytes, entry + 12);
    const std::string which = "image " + std::to_string(i + 1);
    if (size == 0) return which + " is empty";
    if (offset < directoryEnd) return which + " starts inside the header or directory";
    if (offset + size > bytes.size()) return which + " runs past the end of the file";
  }
  return std::nullopt;
}

}  // namespace win16::rc
