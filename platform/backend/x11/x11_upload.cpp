// Frames to the server: the parts of a view that changed, cells of the
// surfaces' tiles merged into rectangles. A rectangle black in every layer
// the server fills itself; the others are composed back to front from the
// layers over them and put, with MIT-SHM through one small segment when the
// server reads our memory, else with PutImage in pieces that fit its
// largest request. A rectangle that shows one layer only, holding one
// colour over black as text does, goes as its coverage, a byte a pixel,
// and the server mixes the colour in (RENDER), the way Blend mixes it.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/render.h>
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

// The one layer that shows in `box` (window coordinates), if only one does.
const Layer* OnlyLayer(const Native& n, const gdi::Box& box) {
  for (size_t i = n.drawn.size(); i > 0; --i) {
    const Layer& l = n.drawn[i - 1];
    const gdi::Box at = Placed(n, l);
    if (Inside(box, at)) return &l;
    if (!at.Intersect(box).Empty()) return nullptr;  // over part of it only
  }
  return nullptr;
}

// Blocks until the server has carried out every request sent so far: then
// it has read the segment, which may be written again.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

// ---- Shared memory ----

std::unique_ptr<Segment> Segment::Make(xcb_connection_t* c, xcb_window_t root, xcb_render_pictformat_t a8) {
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
  if (a8) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    error = xcb_request_check(c, xcb_shm_create_pixmap_checked(c, pixmap, root, kCoverageWidth, kCoverageRows, 8, id, 0));
    if (error) {
      std::free(error);  // no 8-bit pixmaps here: every part goes in full colour
    } else {
      s->pixmap_ = pixmap;
      s->coverage_ = xcb_generate_id(c);
      xcb_render_create_picture(c, s->coverage_, pixmap, a8, 0, nullptr);
    }
  }
  return s;
}

Segment::~Segment() {
  if (coverage_) xcb_render_free_picture(c_, coverage_);
  if (pixmap_) xcb_free_pixmap(c_, pixmap_);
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
    segment = Segment::Make(c, root, a8);
    if (!segment) shm = false;  // the server refused our memory: PutImage from now on
  }
  if (segment) {
    UploadShared(n, rects);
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

xcb_render_picture_t X11::State::KeptMaskOf(const gdi::Surface::Stamp& stamp) {
  if (kept.id == stamp.id) return kept.picture;
  if (kept.picture) xcb_render_free_picture(c, kept.picture);
  if (kept.pixmap) xcb_free_pixmap(c, kept.pixmap);
  kept = KeptMask{0, 0, 0, kept.uploads};
  const int w = stamp.mask->Width(), h = stamp.mask->Height();
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return 0;
  kept.pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 8, kept.pixmap, root, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  // Rows of an 8-bit image go padded to four bytes, in pieces of 64 KiB at
  // most: a large text's mask is megabytes, and a copy of it whole would be
  // the run's peak.
  const size_t pitch = (static_cast<size_t>(w) + 3) & ~size_t{3};
  const size_t room = std::min<size_t>(static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4 - 24, 64 * 1024);
  const int rows = std::max(1, static_cast<int>(room / pitch));
  xcb_gcontext_t gc8 = xcb_generate_id(c);
  xcb_create_gc(c, gc8, kept.pixmap, 0, nullptr);
  std::vector<uint8_t> piece;
  for (int y = 0; y < h; y += rows) {
    const int n = std::min(rows, h - y);
    piece.assign(pitch * static_cast<size_t>(n), 0);
    stamp.mask->ReadCoverage({0, y, w, y + n}, piece.data(), pitch);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, kept.pixmap, gc8, static_cast<uint16_t>(w), static_cast<uint16_t>(n), 0,
                  static_cast<int16_t>(y), 0, 8, static_cast<uint32_t>(piece.size()), piece.data());
  }
  xcb_free_gc(c, gc8);
  kept.picture = xcb_generate_id(c);
  xcb_render_create_picture(c, kept.picture, kept.pixmap, a8, 0, nullptr);
  kept.id = stamp.id;
  ++kept.uploads;
  return kept.picture;
}

void X11::State::UploadShared(const Native& n, const std::vector<DamageGrid::Rect>& rects) {
  // The parts that go as coverage, neighbours merged while their box is
  // not much bigger than they are: each is a request of its own, and the
  // server's cost for one is far more than for the few pixels between them.
  // What lies between shows the same layer in the same colour, and the
  // screen shows it already, so sending it again changes nothing.
  struct Part {
    gdi::Box box;
    const Layer* layer;
    uint32_t colour;
  };
  std::vector<Part> parts;
  std::vector<bool> full(rects.size(), true);
  auto area = [](const gdi::Box& b) { return static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top); };
  for (size_t i = 0; segment->Coverage() && !n.hosted && i < rects.size(); ++i) {
    const gdi::Box& b = rects[i].box;
    const Layer* only = rects[i].lit ? OnlyLayer(n, b) : nullptr;
    uint32_t colour = 0;
    const gdi::Box at = only ? Placed(n, *only) : gdi::Box{};
    if (!only || !only->surface->OneColour(b.Offset(-at.left, -at.top), &colour)) continue;
    full[i] = false;
    if (!parts.empty()) {
      Part& last = parts.back();
      const gdi::Box both = last.box.Union(b);
      uint32_t joint = 0;
      if (last.layer == only && area(both) * 4 <= (area(last.box) + area(b)) * 5 && OnlyLayer(n, both) == only &&
          only->surface->OneColour(both.Offset(-at.left, -at.top), &joint)) {
        last.box = both;
        last.colour = joint;
        continue;
      }
    }
    parts.push_back({b, only, colour});
  }

  // Coverage first, in shelves of the coverage pixmap: pieces side by side
  // while they fit its width, a shelf as high as its highest piece. Once
  // the pixmap is full, the server reads what is there before the next
  // piece goes over it.
  int shelf = 0, shelfRows = 0, x = 0;
  xcb_render_picture_t window = 0, solid = 0;
  uint32_t solidOf = 0;
  for (const Part& part : parts) {
    const gdi::Box& b = part.box;
    const Layer* only = part.layer;
    const uint32_t colour = part.colour;
    const gdi::Box at = Placed(n, *only);
    if (!window) {
      window = xcb_generate_id(c);
      xcb_render_create_picture(c, window, n.window, rgb24, 0, nullptr);
    }
    if (!solid || solidOf != colour) {
      if (solid) xcb_render_free_picture(c, solid);
      solid = xcb_generate_id(c);
      const auto channel = [&](int shift) { return static_cast<uint16_t>(((colour >> shift) & 0xFF) * 257); };
      xcb_render_create_solid_fill(c, solid, {channel(16), channel(8), channel(0), 0xFFFF});
      solidOf = colour;
    }
    // What lies in the laid text's box comes from its mask on the server;
    // the rest of the part, if any, goes as coverage.
    const gdi::Surface::Stamp* stamp = only->surface->CurrentStamp();
    const gdi::Box inText = stamp && stamp->colour == colour ? b.Intersect(stamp->box.Offset(at.left, at.top)) : gdi::Box{};
    const xcb_render_picture_t mask = inText.Empty() ? 0 : KeptMaskOf(*stamp);
    std::vector<gdi::Box> rest{b};
    if (mask) {
      const gdi::Box m = inText.Offset(-at.left, -at.top);
      xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, solid, mask, window, 0, 0,
                           static_cast<int16_t>(stamp->maskX + m.left - stamp->box.left),
                           static_cast<int16_t>(stamp->maskY + m.top - stamp->box.top), static_cast<int16_t>(inText.left),
                           static_cast<int16_t>(inText.top), static_cast<uint16_t>(inText.right - inText.left),
                           static_cast<uint16_t>(inText.bottom - inText.top));
      rest = {{b.left, b.top, b.right, inText.top}, {b.left, inText.bottom, b.right, b.bottom},
              {b.left, inText.top, inText.left, inText.bottom}, {inText.right, inText.top, b.right, inText.bottom}};
    }
    for (const gdi::Box& r : rest) {
      if (r.Empty()) continue;
      for (int left = r.left; left < r.right; left += Segment::kCoverageWidth) {
        const int w = std::min(Segment::kCoverageWidth, r.right - left);
        for (int top = r.top; top < r.bottom; top += Segment::kCoverageRows) {
          const int h = std::min(Segment::kCoverageRows, r.bottom - top);
          if (x + w > Segment::kCoverageWidth) {
            shelf += shelfRows;
            shelfRows = x = 0;
          }
          if (shelf + h > Segment::kCoverageRows) {
            Sync(c);
            shelf = shelfRows = x = 0;
          }
          only->surface->ReadCoverage({left - at.left, top - at.top, left + w - at.left, top + h - at.top},
                                      segment->Bytes() + static_cast<size_t>(shelf) * Segment::kCoverageWidth + x,
                                      Segment::kCoverageWidth);
          xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, solid, segment->Coverage(), window, 0, 0,
                               static_cast<int16_t>(x), static_cast<int16_t>(shelf), static_cast<int16_t>(left),
                               static_cast<int16_t>(top), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
          x += w;
          shelfRows = std::max(shelfRows, h);
        }
      }
    }
  }
  if (solid) xcb_render_free_picture(c, solid);
  if (window) xcb_render_free_picture(c, window);

  // The rest in full colour, pieces one after another after the shelves.
  size_t used = static_cast<size_t>(shelf + shelfRows) * Segment::kCoverageWidth / 4;
  for (size_t i = 0; i < rects.size(); ++i) {
    const DamageGrid::Rect& r = rects[i];
    if (!r.lit || !full[i]) continue;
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
}

}  // namespace win16::backend::x11
