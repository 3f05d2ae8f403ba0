// Internal: a small PNG writer for framebuffer dumps: 8-bit RGB, zlib
// "stored" blocks (no compression, so no library), checksums included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win16::gdi::png {

// `pixels`: width x height values 0x00RRGGBB, row by row.
std::vector<uint8_t> Encode(int width, int height, const uint32_t* pixels);
bool Write(const std::string& path, int width, int height, const uint32_t* pixels);

// The checksums the format needs, exposed for their tests.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

}  // namespace win16::gdi::png
