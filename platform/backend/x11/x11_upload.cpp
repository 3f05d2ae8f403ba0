// Frames to the server: the parts of a view that changed, with MIT-SHM when
// the server reads our memory, else with PutImage in pieces that fit its
// largest request.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend/x11/x11_state.h"

namespace win16::backend::x11 {
namespace {

// The segment's memory as a surface's pixels. The Frame owns it.
class SegmentPixels final : public gdi::PixelStore {
 public:
  explicit SegmentPixels(uint32_t* data) : PixelStore(data) {}
};

// The one layer that covers the whole window at its own size, if the view
// is only that: then its pixels are the window's as they are.
const Layer* Whole(const Native& n) {
  if (n.drawn.size() != 1) return nullptr;
  const Layer& l = n.drawn[0];
  const int w = static_cast<int>(n.placed.right - n.placed.left);
  const int h = static_cast<int>(n.placed.bottom - n.placed.top);
  return l.rect.left == n.placed.left && l.rect.top == n.placed.top && l.surface->Width() == w &&
                 l.surface->Height() == h
             ? &l
             : nullptr;
}

// The layers within `box` (window coordinates), back to front, black where
// none lies, into `to` (rows of `stride` pixels, `box`'s top-left first).
void Compose(const Native& n, const gdi::Box& box, uint32_t* to, size_t stride) {
  const int w = box.right - box.left;
  const bool covered = std::any_of(n.drawn.begin(), n.drawn.end(), [&](const Layer& l) {
    const gdi::Box at = gdi::Box{0, 0, l.surface->Width(), l.surface->Height()}.Offset(
        static_cast<int>(l.rect.left - n.placed.left), static_cast<int>(l.rect.top - n.placed.top));
    return at.left <= box.left && at.top <= box.top && at.right >= box.right && at.bottom >= box.bottom;
  });
  if (!covered) {
    for (int y = box.top; y < box.bottom; ++y) std::fill_n(to + static_cast<size_t>(y - box.top) * stride, w, 0u);
  }
  for (const Layer& l : n.drawn) {
    const gdi::Surface& src = *l.surface;
    const int dx = static_cast<int>(l.rect.left - n.placed.left);
    const int dy = static_cast<int>(l.rect.top - n.placed.top);
    const gdi::Box at = gdi::Box{dx, dy, dx + src.Width(), dy + src.Height()}.Intersect(box);
    if (at.Empty()) continue;
    for (int y = at.top; y < at.bottom; ++y) {
      const uint32_t* from = src.Pixels().data() + static_cast<size_t>(y - dy) * static_cast<size_t>(src.Width()) +
                             static_cast<size_t>(at.left - dx);
      std::memcpy(to + static_cast<size_t>(y - box.top) * stride + static_cast<size_t>(at.left - box.left), from,
                  static_cast<size_t>(at.right - at.left) * 4);
    }
  }
}

}  // namespace

// ---- Frames in shared memory ----

std::unique_ptr<Frame> Frame::Make(xcb_connection_t* c, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (bytes == 0) return nullptr;
  const int fd = memfd_create("marvisto-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* data = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                   ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : MAP_FAILED;
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  const uint32_t segment = xcb_generate_id(c);
  // xcb closes the descriptor once it is sent; the mapping stays.
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 0));
  if (error) {
    std::free(error);
    munmap(data, bytes);
    return nullptr;
  }
  std::unique_ptr<Frame> f(new Frame);
  f->c_ = c;
  f->data_ = static_cast<uint32_t*>(data);
  f->bytes_ = bytes;
  f->segment_ = segment;
  f->width_ = width;
  f->height_ = height;
  return f;
}

Frame::~Frame() {
  Return();
  xcb_shm_detach(c_, segment_);
  munmap(data_, bytes_);
}

bool Frame::Lent() const {
  const std::shared_ptr<gdi::Surface> s = lent_.lock();
  return s && s->Pixels().data() == data_;
}

void Frame::Lend(const std::shared_ptr<gdi::Surface>& surface) {
  if (surface->Pixels().data() == data_) return;
  Return();
  surface->Rehome(std::make_unique<SegmentPixels>(data_));
  lent_ = surface;
}

void Frame::Return() {
  if (const std::shared_ptr<gdi::Surface> s = lent_.lock(); s && s->Pixels().data() == data_) s->Reclaim();
  lent_.reset();
}

// ---- Uploads ----

void X11::State::Upload(Native& n, const std::vector<gdi::Box>& rects) {
  const int width = static_cast<int>(n.placed.right - n.placed.left);
  const int height = static_cast<int>(n.placed.bottom - n.placed.top);
  const gdi::Box window{0, 0, width, height};
  std::vector<gdi::Box> boxes;
  for (const gdi::Box& r : rects) {
    const gdi::Box b = r.Intersect(window);
    if (!b.Empty()) boxes.push_back(b);
  }
  if (boxes.empty()) return;
  if (!gc) {
    gc = xcb_generate_id(c);
    const uint32_t noExposures = 0;
    xcb_create_gc(c, gc, n.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  const Layer* whole = Whole(n);

  if (shm) {
    if (n.frame && (n.frame->Width() != width || n.frame->Height() != height)) n.frame.reset();
    if (!n.frame) n.frame = Frame::Make(c, width, height);
    if (!n.frame) shm = false;  // the server refused our memory: PutImage from now on
  }
  if (n.frame) {
    // A view of one surface draws in the segment itself, so its frames
    // are the upload alone; anything else is put together there.
    if (whole) n.frame->Lend(whole->surface);
    else n.frame->Return();
    for (const gdi::Box& b : boxes) {
      if (!whole) Compose(n, b, n.frame->Data() + static_cast<size_t>(b.top) * static_cast<size_t>(width) + b.left,
                          static_cast<size_t>(width));
      xcb_shm_put_image(c, n.window, gc, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                        static_cast<uint16_t>(b.left), static_cast<uint16_t>(b.top),
                        static_cast<uint16_t>(b.right - b.left), static_cast<uint16_t>(b.bottom - b.top),
                        static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                        n.frame->Segment(), 0);
    }
    return;
  }

  // PutImage: the request's header, then rows; each piece below the largest
  // request the server takes.
  const uint32_t largest = xcb_get_maximum_request_length(c) * 4;
  if (!maxRequestBytes || maxRequestBytes > largest) maxRequestBytes = largest;
  constexpr uint32_t kHeader = 24;
  const uint32_t room = maxRequestBytes > kHeader + 4 ? maxRequestBytes - kHeader : 4;
  std::vector<uint32_t> piece;
  for (const gdi::Box& b : boxes) {
    const int pieceWidth = std::min(b.right - b.left, static_cast<int>(room / 4));
    for (int x = b.left; x < b.right; x += pieceWidth) {
      const int w = std::min(pieceWidth, b.right - x);
      const int rows = std::max(1, static_cast<int>(room / (static_cast<uint32_t>(w) * 4)));
      for (int y = b.top; y < b.bottom; y += rows) {
        const int h = std::min(rows, b.bottom - y);
        const gdi::Box part{x, y, x + w, y + h};
        const uint32_t* data = nullptr;
        if (whole && w == width) {
          data = whole->surface->Pixels().data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        } else {
          piece.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
          Compose(n, part, piece.data(), static_cast<size_t>(w));
          data = piece.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, n.window, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 24,
                      static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, reinterpret_cast<const uint8_t*>(data));
      }
    }
  }
}

}  // namespace win16::backend::x11
