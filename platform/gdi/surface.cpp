#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win16::gdi {
namespace {

// Larger windows are drawn only up to this size; it bounds the memory one
// CreateWindow can ask for.
constexpr int kMaxSide = 8192;

int ClampSide(int v) { return std::clamp(v, 0, kMaxSide); }

// The surface's own memory: calloc hands a large block over as fresh pages
// that read as zero, so nothing is written until something is drawn.
class HeapPixels final : public PixelStore {
 public:
  explicit HeapPixels(size_t count) : PixelStore(Allocate(count)) {}
  ~HeapPixels() override { std::free(Data()); }
  HeapPixels(const HeapPixels&) = delete;
  HeapPixels& operator=(const HeapPixels&) = delete;

  // Gives the whole pages within pixels [from, to) back to the system: they
  // are not read again before the block is freed.
  void Release(size_t from, size_t to) {
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(Data() + from) + page - 1) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(Data() + to) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

 private:
  static uint32_t* Allocate(size_t count) {
    void* p = std::calloc(count > 0 ? count : 1, sizeof(uint32_t));
    if (!p) throw std::bad_alloc();
    return static_cast<uint32_t*>(p);
  }
};

// Each channel (s * a + d * (255 - a) + 127) / 255, rounded to the nearest.
// Red and blue are worked in the two 16-bit halves of one word and green
// alone; (t + 1 + (t >> 8)) >> 8 is t / 255 exactly for every t below 65536,
// which a channel's sum (at most 65152) always is.
uint32_t Mix(uint32_t dst, uint32_t src, uint32_t a) {
  const uint32_t b = 255u - a;
  uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * b + 0x7F007Fu;
  rb = ((rb + 0x10001u + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * b + 0x7Fu;
  g = ((g + 1u + (g >> 8)) >> 8) & 0xFFu;
  return rb | (g << 8);
}

}  // namespace

Box Box::Intersect(const Box& o) const {
  Box r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  if (r.Empty()) return {};
  return r;
}

Surface::Surface(int width, int height)
    : width_(ClampSide(width)), height_(ClampSide(height)), store_(std::make_unique<HeapPixels>(Count())) {}

void Surface::Rehome(std::unique_ptr<PixelStore> store) {
  if (!store || store->Data() == store_->Data()) return;
  // From memory of its own, a piece at a time, each piece given back once
  // copied: a large surface is never held twice, not even while it moves.
  auto* own = dynamic_cast<HeapPixels*>(store_.get());
  constexpr size_t kPiece = 64 * 1024;  // pixels
  for (size_t at = 0; at < Count(); at += kPiece) {
    const size_t end = std::min(Count(), at + kPiece);
    std::copy(store_->Data() + at, store_->Data() + end, store->Data() + at);
    if (own) own->Release(at, end);
  }
  store_ = std::move(store);
}

void Surface::Reclaim() {
  if (!dynamic_cast<const HeapPixels*>(store_.get())) Rehome(std::make_unique<HeapPixels>(Count()));
}

uint32_t Surface::Pixel(int x, int y) const {
  if (!Bounds().Contains(x, y)) return 0;
  return Row(y)[x];
}

void Surface::SetPixel(int x, int y, uint32_t xrgb) {
  if (!Bounds().Contains(x, y)) return;
  ++generation_;
  Row(y)[x] = xrgb & 0xFFFFFFu;
}

void Surface::Fill(const Box& box, uint32_t xrgb) {
  const Box b = box.Intersect(Bounds());
  if (b.Empty()) return;
  ++generation_;
  for (int y = b.top; y < b.bottom; ++y) {
    uint32_t* row = Row(y);
    std::fill(row + b.left, row + b.right, xrgb & 0xFFFFFFu);
  }
}

void Surface::Blend(int x, int y, uint32_t xrgb, uint8_t coverage) {
  if (coverage == 0 || !Bounds().Contains(x, y)) return;
  ++generation_;
  uint32_t& p = Row(y)[x];
  p = coverage == 255 ? (xrgb & 0xFFFFFFu) : Mix(p, xrgb, coverage);
}

void Surface::BlendRow(int x, int y, const uint8_t* coverage, int count, uint32_t xrgb) {
  if (y < 0 || y >= height_ || !coverage) return;
  if (x < 0) {
    coverage -= x;
    count += x;
    x = 0;
  }
  if (count > width_ - x) count = width_ - x;
  if (count <= 0) return;
  uint32_t* row = Row(y) + x;
  const uint32_t colour = xrgb & 0xFFFFFFu;
  uint32_t ink = 0;  // any coverage at all: only then may a pixel change
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, every channel in a 16-bit lane, with no branch on
  // the coverage: Mix gives the pixel back unchanged at 0 and the colour at
  // 255, so the same arithmetic serves every pixel and the result is Mix's.
  const __m128i zero = _mm_setzero_si128();
  const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
  for (; i + 4 <= count; i += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + i, sizeof four);
    if (four == 0) continue;  // no ink under these four: not even read
    ink |= four;
    if (four == 0xFFFFFFFFu) {  // solid ink: the colour itself
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_set1_epi32(static_cast<int>(colour)));
      continue;
    }
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each coverage byte once for each channel of its pixel
    const __m128i alo = _mm_unpacklo_epi8(a, zero);
    const __m128i ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    auto mix = [&](__m128i d, __m128i cov) {
      __m128i t = _mm_add_epi16(_mm_mullo_epi16(src, cov), _mm_mullo_epi16(d, _mm_sub_epi16(full, cov)));
      t = _mm_add_epi16(t, half);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(dst, zero), alo);
    const __m128i hi = mix(_mm_unpackhi_epi8(dst, zero), ahi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
  }
#endif
  for (; i < count; ++i) {
    const uint8_t a = coverage[i];
    if (a == 0) continue;  // no ink here: the pixel is neither read nor written
    ink |= a;
    row[i] = a == 255 ? colour : Mix(row[i], colour, a);
  }
  if (ink) ++generation_;
}

void Surface::Resize(int width, int height) {
  Surface next(width, height);
  const int w = std::min(width_, next.width_);
  for (int y = 0; y < std::min(height_, next.height_); ++y) std::copy_n(Row(y), w, next.Row(y));
  const uint64_t generation = generation_;
  *this = std::move(next);
  generation_ = generation + 1;
}

}  // namespace win16::gdi
