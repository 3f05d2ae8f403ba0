// Frames to the server: the parts of a view that changed, cells of the
// surfaces' tiles merged into rectangles. A rectangle black in every layer
// the server fills itself; the others are composed back to front from the
// layers over them and put, with MIT-SHM through one small segment when the
// server reads our memory, else with PutImage in pieces that fit its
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

gdi::Box Placed(const Native& n, const Layer& l) {
  const int x = static_cast<int>(l.rect.left - n.placed.left), y = static_cast<int>(l.rect.top - n.placed.top);
  return gdi::Box{x, y, x + l.surface->Width(), y + l.surface->Height()};
}

bool Inside(const gdi::Box& inner, const gdi::Box& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The layers within `box` (window coordinates), back to front, black where
// none lies, into `to` (rows of `stride` pixels, `box`'s top-left first).
void Compose(const Native& n, const gdi::Box& box, uint32_t* to, size_t stride) {
  // Only layers from the front-most one that covers all of the box show.
  size_t first = n.drawn.size();
  while (first > 0 && !Inside(box, Placed(n, n.drawn[first - 1]))) --first;
  if (first == 0) {
    const size_t w = static_cast<size_t>(box.right - box.left);
    for (int y = box.top; y < box.bottom; ++y) std::fill_n(to + static_cast<size_t>(y - box.top) * stride, w, 0u);
  } else {
    --first;
  }
  for (size_t i = first; i < n.drawn.size(); ++i) {
    const Layer& l = n.drawn[i];
    const gdi::Box at = Placed(n, l);
    const gdi::Box part = at.Intersect(box);
    if (part.Empty()) continue;
    l.surface->Read(part.Offset(-at.left, -at.top),
                    to + static_cast<size_t>(part.top - box.top) * stride + static_cast<size_t>(part.left - box.left),
                    stride);
  }
}

// Blocks until the server has carried out every request sent so far: then
// it has read the segment, which may be written again.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

// ---- Shared memory ----

std::unique_ptr<Segment> Segment::Make(xcb_connection_t* c) {
  const size_t bytes = kPixels * 4;
  const int fd = memfd_create("marvisto-upload", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* data = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                   ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : MAP_FAILED;
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  const uint32_t id = xcb_generate_id(c);
  // xcb closes the descriptor once it is sent; the mapping stays.
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, id, fd, 0));
  if (error) {
    std::free(error);
    munmap(data, bytes);
    return nullptr;
  }
  std::unique_ptr<Segment> s(new Segment);
  s->c_ = c;
  s->data_ = static_cast<uint32_t*>(data);
  s->id_ = id;
  return s;
}

Segment::~Segment() {
  xcb_shm_detach(c_, id_);
  munmap(data_, kPixels * 4);
}

// ---- Uploads ----

void X11::State::Upload(Native& n) {
  if (n.damage.Empty()) return;
  for (const Layer& l : n.drawn) {
    const gdi::Box at = Placed(n, l);
    n.damage.Light(*l.surface, at.left, at.top, at);
  }
  const std::vector<DamageGrid::Rect> rects = n.damage.Take();
  if (!gc) {
    gc = xcb_generate_id(c);
    const uint32_t values[] = {conn.screen().black_pixel, 0};
    xcb_create_gc(c, gc, n.window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  }

  // Black in every layer: the server fills it, all in one request.
  std::vector<xcb_rectangle_t> black;
  for (const DamageGrid::Rect& r : rects) {
    if (r.lit) continue;
    black.push_back({static_cast<int16_t>(r.box.left), static_cast<int16_t>(r.box.top),
                     static_cast<uint16_t>(r.box.right - r.box.left), static_cast<uint16_t>(r.box.bottom - r.box.top)});
  }
  if (!black.empty()) xcb_poly_fill_rectangle(c, n.window, gc, static_cast<uint32_t>(black.size()), black.data());

  if (shm && !segment) {
    segment = Segment::Make(c);
    if (!segment) shm = false;  // the server refused our memory: PutImage from now on
  }
  if (segment) {
    // Pieces one after another in the segment; once it is full, the server
    // reads what is there before the next piece goes over it.
    size_t used = 0;
    for (const DamageGrid::Rect& r : rects) {
      if (!r.lit) continue;
      const int w = r.box.right - r.box.left;
      const int rows = std::max(1, static_cast<int>(Segment::kPixels / static_cast<size_t>(w)));
      for (int y = r.box.top; y < r.box.bottom; y += rows) {
        const int h = std::min(rows, r.box.bottom - y);
        const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
        if (used + pixels > Segment::kPixels) {
          Sync(c);
          used = 0;
        }
        Compose(n, {r.box.left, y, r.box.right, y + h}, segment->Data() + used, static_cast<size_t>(w));
        xcb_shm_put_image(c, n.window, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(r.box.left),
                          static_cast<int16_t>(y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->Id(),
                          static_cast<uint32_t>(used * 4));
        used += pixels;
      }
    }
    // The next frame writes the segment again.
    if (used > 0) Sync(c);
    return;
  }

  // PutImage: the request's header, then rows; each piece below the largest
  // request the server takes.
  const uint32_t largest = xcb_get_maximum_request_length(c) * 4;
  if (!maxRequestBytes || maxRequestBytes > largest) maxRequestBytes = largest;
  constexpr uint32_t kHeader = 24;
  const uint32_t room = maxRequestBytes > kHeader + 4 ? maxRequestBytes - kHeader : 4;
  std::vector<uint32_t> piece;
  for (const DamageGrid::Rect& r : rects) {
    if (!r.lit) continue;
    const gdi::Box& b = r.box;
    const int pieceWidth = std::min(b.right - b.left, static_cast<int>(room / 4));
    for (int x = b.left; x < b.right; x += pieceWidth) {
      const int w = std::min(pieceWidth, b.right - x);
      const int rows = std::max(1, static_cast<int>(room / (static_cast<uint32_t>(w) * 4)));
      for (int y = b.top; y < b.bottom; y += rows) {
        const int h = std::min(rows, b.bottom - y);
        piece.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        Compose(n, {x, y, x + w, y + h}, piece.data(), static_cast<size_t>(w));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, n.window, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 24,
                      static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4,
                      reinterpret_cast<const uint8_t*>(piece.data()));
      }
    }
  }
}

}  // namespace win16::backend::x11
