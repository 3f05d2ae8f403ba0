// Reads back the PNGs that the layer writes: chunks with their CRCs, and an
// IDAT of stored deflate blocks. Fails the test on anything else.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/png.h"

namespace png_read {

// Reads four bytes, most significant first, and leaves it to the caller that at + 3 lies inside
// `b`. The casts keep the shift by 24 out of signed int.
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The pixels (0x00RRGGBB, row by row) and the size of `png`.
inline std::vector<uint32_t> DecodeStoredPng(const std::vector<uint8_t>& png, int* width, int* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_GE(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), kSignature, 8), 0);
  std::vector<uint8_t> idat;
  bool ended = false;
  // A chunk takes 12 bytes besides its data: length, type and CRC of 4 bytes each.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t len = Be32(png, at);
    const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    // The CRC covers the type and the data but not the length, hence the start at + 4 and the len
    // + 4 bytes.
    EXPECT_EQ(Be32(png, at + 8 + len), win16::gdi::png::Crc32(png.data() + at + 4, len + 4)) << type;
    const uint8_t* data = png.data() + at + 8;
    if (type == "IHDR") {
      *width = static_cast<int>(Be32(png, at + 8));
      *height = static_cast<int>(Be32(png, at + 12));
      EXPECT_EQ(data[8], 8);  // bit depth
      EXPECT_EQ(data[9], 2);  // RGB
    } else if (type == "IDAT") {
      // One zlib stream may be spread over several IDAT chunks, so they are joined before any of
      // it is parsed.
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  EXPECT_TRUE(ended);
  // The first two bytes, read as a big-endian number, must be a multiple of 31: 0x78 0x01 is 30721
  // = 31 * 991.
  EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);  // zlib header check
  std::vector<uint8_t> raw;
  size_t at = 2;
  for (bool last = false; !last;) {
    // Bit 0 marks the final block. at() throws if the data runs out before such a block comes.
    last = idat.at(at) & 1;
    EXPECT_EQ(idat[at] >> 1, 0) << "stored block";
    // Unlike the PNG fields, the block length is little-endian. Its complement follows, so the two
    // XOR to 0xFFFF.
    const unsigned n = idat[at + 1] | (idat[at + 2] << 8);
    EXPECT_EQ(n ^ (idat[at + 3] | (idat[at + 4] << 8)), 0xFFFFu);
    raw.insert(raw.end(), idat.begin() + static_cast<long>(at) + 5, idat.begin() + static_cast<long>(at + 5 + n));
    at += 5 + n;
  }
  // After the last block `at` stands on the checksum of the uncompressed bytes, which is
  // big-endian again.
  EXPECT_EQ(Be32(idat, at), win16::gdi::png::Adler32(raw.data(), raw.size()));
  std::vector<uint32_t> out;
  // Each row is one filter byte and three bytes per pixel: a width of 2 gives 7.
  const size_t stride = 1 + 3 * static_cast<size_t>(*width);
  EXPECT_EQ(raw.size(), stride * static_cast<size_t>(*height));
  for (int y = 0; y < *height; ++y) {
    EXPECT_EQ(raw[y * stride], 0);  // filter: none
    for (int x = 0; x < *width; ++x) {
      const size_t p = y * stride + 1 + 3 * static_cast<size_t>(x);
      out.push_back((uint32_t{raw[p]} << 16) | (uint32_t{raw[p + 1]} << 8) | raw[p + 2]);
    }
  }
  return out;
}

}  // namespace png_read
