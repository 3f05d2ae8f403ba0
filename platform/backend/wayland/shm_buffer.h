// Internal: one frame's pixels in shared memory, as the compositor shows
// them: a memfd mapped here and handed over as a wl_buffer in XRGB8888,
// the layer's own 0x00RRGGBB. The compositor says when it is done reading.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"

struct wl_buffer;
struct wl_shm;

namespace win16::backend::wayland {

class ShmBuffer {
 public:
  // A black buffer; nothing (and a word on stderr) when there is no memory for it.
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t* Pixels() const { return pixels_; }
  wl_buffer* Buffer() const { return buffer_; }
  // The compositor may be reading it: attached, and not yet released.
  bool Busy() const { return busy_; }
  void Attached() { busy_ = true; }
  // Parts that frames since this buffer was last painted have changed: it
  // is brought up to date there before it shows the next frame.
  std::vector<gdi::Box>& Stale() { return stale_; }
  // wl_buffer's release: the compositor is done reading it.
  static void Released(void* data, wl_buffer* buffer);
  // Nothing was painted in it yet: it is all black.
  bool Blank() const { return blank_; }
  void Painted() { blank_ = false; }

 private:
  ShmBuffer() = default;

  int width_ = 0;
  int height_ = 0;
  size_t bytes_ = 0;
  uint32_t* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
  bool blank_ = true;
  std::vector<gdi::Box> stale_;
};

}  // namespace win16::backend::wayland
