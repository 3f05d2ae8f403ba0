// marvisto_icon_png <input.ico> <output.png>: the icon as the layer shows it
// (its 32x32 image, with transparency) in the PNG form that desktop icon
// themes read. Reads the icon with the layer's own decoder so the desktop and
// the program show the same pixels. Exits with 1 and leaves no output when the
// icon cannot be read or the PNG cannot be written.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/png.h"
#include "platform/user/icons.h"

namespace {

namespace png = win16::gdi::png;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, png::Crc32(out.data() + typeAt, out.size() - typeAt));
}

// Stored deflate blocks: an icon is a few kilobytes, not worth compressing.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at),
             raw.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  Put32(z, png::Adler32(raw.data(), raw.size()));
  return z;
}

// 8-bit RGBA with straight alpha, as the icon image holds it.
std::vector<uint8_t> EncodeRgba(const win16::icons::Image& image) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < image.width; ++x) {
      const uint32_t argb = image.At(x, y);
      raw.push_back(static_cast<uint8_t>(argb >> 16));
      raw.push_back(static_cast<uint8_t>(argb >> 8));
      raw.push_back(static_cast<uint8_t>(argb));
      raw.push_back(static_cast<uint8_t>(argb >> 24));
    }
  }
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(image.width));
  Put32(ihdr, static_cast<uint32_t>(image.height));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", Zlib(raw));
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: marvisto_icon_png <input.ico> <output.png>\n";
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::cerr << input << ": error: cannot read: " << std::strerror(errno) << '\n';
    std::remove(output.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::optional<win16::icons::Image> image = win16::icons::DecodeIco(bytes);
  if (!image) {
    std::cerr << input << ": error: no icon image the layer can read\n";
    std::remove(output.c_str());
    return 1;
  }
  const std::vector<uint8_t> encoded = EncodeRgba(*image);
  const std::string temp = output + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
  out.close();
  if (!out || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::cerr << output << ": error: cannot write: " << std::strerror(errno) << '\n';
    std::remove(temp.c_str());
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
