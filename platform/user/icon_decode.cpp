// Reading .ico files: the directory, then one BMP image with its AND mask.
// PNG-compressed entries are skipped (our resource icons are BMPs).
#include <algorithm>
#include <cstdlib>

#include "platform/user/icons.h"

namespace win16::icons {
namespace {

// Byte counts: the directory header, one directory entry, and the smallest BMP header that
// DecodeBmp accepts.
constexpr size_t kDirHeader = 6;
constexpr size_t kDirEntry = 16;
constexpr size_t kInfoHeader = 40;

// A bounds-checked little-endian reader over the file.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> b) : b_(b) {}
  // Compares n with what is left after `at` instead of adding the two, so a huge offset or size
  // from the file cannot wrap round and pass. The readers below do no checks of their own: callers
  // ask Has first.
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  uint32_t U8(size_t at) const { return b_[at]; }
  uint32_t U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  std::span<const uint8_t> Sub(size_t at, size_t n) const { return b_.subspan(at, n); }

 private:
  std::span<const uint8_t> b_;
};

// One directory record; offset counts from the start of the file.
struct Entry {
  int width;
  int height;
  int bits;
  size_t offset;
  size_t size;
};

std::vector<Entry> Directory(const Bytes& f) {
  std::vector<Entry> entries;
  if (!f.Has(0, kDirHeader) || f.U16(0) != 0 || f.U16(2) != 1) return entries;
  const uint32_t count = f.U16(4);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = kDirHeader + kDirEntry * i;
    // A directory cut short keeps the entries read so far.
    if (!f.Has(at, kDirEntry)) break;
    // Sides are stored in one byte, where 0 stands for 256.
    Entry e{static_cast<int>(f.U8(at) ? f.U8(at) : 256), static_cast<int>(f.U8(at + 1) ? f.U8(at + 1) : 256),
            static_cast<int>(f.U16(at + 6)), f.U32(at + 12), f.U32(at + 8)};
    // Only entries whose data lies wholly inside the file are kept, so DecodeIco can call Sub on
    // them unchecked.
    if (f.Has(e.offset, e.size)) entries.push_back(e);
  }
  return entries;
}

// Best first for `size`: the exact size, then larger ones from the smallest
// (shrinking keeps detail), then smaller ones from the largest; more colours
// before fewer.
void Rank(std::vector<Entry>& entries, int size) {
  // For size 32, a 32x32 entry scores 0, 48x48 scores 17 and 16x16 scores 1016. Sides stop at 256,
  // so a larger entry never reaches the 1000 where smaller ones begin.
  auto order = [size](const Entry& e) {
    const int side = std::max(e.width, e.height);
    if (e.width == size && e.height == size) return 0;
    return side >= size ? 1 + (side - size) : 1000 + (size - side);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (order(a) != order(b)) return order(a) < order(b);
    return a.bits > b.bits;
  });
}

// Rows are padded to whole 32-bit units: 33 pixels of 1 bit take 8 bytes.
size_t Stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

uint32_t Bgr(const Bytes& d, size_t at) { return d.U8(at + 2) << 16 | d.U8(at + 1) << 8 | d.U8(at); }

std::optional<Image> DecodeBmp(std::span<const uint8_t> data) {
  const Bytes d(data);
  if (!d.Has(0, kInfoHeader) || d.U32(0) < kInfoHeader) return std::nullopt;
  const int32_t width = d.I32(4);
  const int32_t height = d.I32(8) / 2;  // the XOR image and the AND mask, stacked
  const int bits = static_cast<int>(d.U16(14));
  // PNG entries end here, because the signature bytes read as a width far above 256. Top-down
  // images (negative height) and compressed ones are refused too.
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || d.U32(16) != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  size_t at = d.U32(0);
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    const uint32_t used = d.U32(32);
    // A count of 0 means the full table for the depth, such as 16 colours at 4 bits.
    const size_t colours = used ? std::min<uint32_t>(used, 1u << bits) : (1u << bits);
    if (!d.Has(at, colours * 4)) return std::nullopt;
    for (size_t i = 0; i < colours; ++i) palette.push_back(Bgr(d, at + i * 4));
    // Steps by the file's own count, even above the cap, since the pixels follow the whole stored
    // table.
    at += (used ? used : colours) * 4;
  }
  const size_t xorStride = Stride(width, bits);
  const size_t andStride = Stride(width, 1);
  const size_t xorAt = at;
  const size_t andAt = xorAt + xorStride * height;
  if (!d.Has(xorAt, xorStride * height)) return std::nullopt;
  // A missing mask is not an error; the image is then used without one.
  const bool hasMask = d.Has(andAt, andStride * height);

  Image img{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    const size_t row = xorAt + xorStride * (height - 1 - y);  // rows are stored bottom-up
    for (int x = 0; x < width; ++x) {
      uint32_t px = 0xFF000000;
      switch (bits) {
        case 32:
          px = d.U32(row + x * 4);
          anyAlpha = anyAlpha || (px >> 24) != 0;
          break;
        case 24:
          px |= Bgr(d, row + x * 3);
          break;
        default: {
          const uint32_t byte = d.U8(row + static_cast<size_t>(x) * bits / 8);
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 reads byte 1 with shift
          // 4, and x = 3 the same byte with shift 0.
          const int shift = 8 - bits - (x * bits) % 8;
          const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
          // An index past a short palette gives black.
          px |= index < palette.size() ? palette[index] : 0;
        }
      }
      img.argb[static_cast<size_t>(y) * width + x] = px;
    }
  }
  // Icons of 32 bits whose alpha is all zero predate alpha: the mask decides.
  const bool useMask = hasMask && (bits != 32 || !anyAlpha);
  // With neither alpha nor mask the icon would be invisible, so it becomes opaque.
  if (bits == 32 && !anyAlpha && !hasMask) {
    for (uint32_t& px : img.argb) px |= 0xFF000000;
  }
  if (useMask) {
    for (int y = 0; y < height; ++y) {
      const size_t row = andAt + andStride * (height - 1 - y);
      for (int x = 0; x < width; ++x) {
        // Bit 7 is the leftmost pixel: x = 10 is bit 5 of byte 1.
        const bool transparent = (d.U8(row + x / 8) >> (7 - x % 8)) & 1;
        uint32_t& px = img.argb[static_cast<size_t>(y) * width + x];
        px = transparent ? 0 : (px | 0xFF000000);
      }
    }
  }
  return img;
}

}  // namespace

std::optional<Image> DecodeIco(std::span<const uint8_t> bytes, int size) {
  if (size <= 0) return std::nullopt;
  const Bytes file(bytes);
  std::vector<Entry> entries = Directory(file);
  Rank(entries, size);
  for (const Entry& e : entries) {
    std::optional<Image> img = DecodeBmp(file.Sub(e.offset, e.size));
    // An entry that fails to decode gives way to the next best.
    if (!img) continue;
    // Tests the decoded size, which may differ from what the directory claimed.
    if (img->width == size && img->height == size) return img;
    return Resample(*img, size, size);
  }
  return std::nullopt;
}

}  // namespace win16::icons
