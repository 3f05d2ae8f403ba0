#include "platform/backend/wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace win16::backend::wayland {
namespace {

void Complain(const char* what) {
  // Once: a compositor that refuses one buffer refuses them all.
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "marvisto: %s: %s\n", what, std::strerror(errno));
}

const wl_buffer_listener kListener = {&ShmBuffer::Released};

}  // namespace

void ShmBuffer::Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  std::unique_ptr<ShmBuffer> b(new ShmBuffer);
  b->width_ = width;
  b->height_ = height;
  b->bytes_ = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  // A new memfd is zeroed: the buffer is black without a write, and its
  // pages cost nothing until something is drawn.
  const int fd = memfd_create("marvisto-frame", MFD_CLOEXEC);
  if (fd < 0) {
    Complain("cannot make a frame buffer");
    return nullptr;
  }
  if (ftruncate(fd, static_cast<off_t>(b->bytes_)) != 0) {
    Complain("cannot size a frame buffer");
    close(fd);
    return nullptr;
  }
  void* map = mmap(nullptr, b->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    Complain("cannot map a frame buffer");
    close(fd);
    return nullptr;
  }
  b->pixels_ = static_cast<uint32_t*>(map);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(b->bytes_));
  b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory
  close(fd);                  // and the compositor its own descriptor
  wl_buffer_add_listener(b->buffer_, &kListener, b.get());
  b->stale_.push_back({0, 0, width, height});
  return b;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}

}  // namespace win16::backend::wayland
