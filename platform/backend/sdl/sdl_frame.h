// Internal: a layer surface drawn straight into a native window's
// framebuffer. The saver's frame is then shown by SDL's upload of that
// framebuffer alone, without a copy of the surface into it first.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/gdi/surface.h"

namespace win16::backend::sdl {

// The framebuffer's memory as a surface's pixels. SDL owns it.
class FramebufferPixels final : public gdi::PixelStore {
 public:
  explicit FramebufferPixels(SDL_Surface* framebuffer) : PixelStore(static_cast<uint32_t*>(framebuffer->pixels)) {}
};

// Which surface draws in one native window's framebuffer. SDL frees or
// replaces a framebuffer when its window goes or changes size; the pixels
// are moved back into the surface's own memory before either can happen.
class FrameLoan {
 public:
  FrameLoan() = default;
  ~FrameLoan() { Return(); }
  FrameLoan(const FrameLoan&) = delete;
  FrameLoan& operator=(const FrameLoan&) = delete;

  // Whether `framebuffer` can hold `surface`'s pixels as they are: the same
  // size, the same 0x00RRGGBB pixels, rows without gaps.
  static bool Fits(const gdi::Surface& surface, const SDL_Surface* framebuffer) {
    return framebuffer && framebuffer->pixels && framebuffer->format &&
           framebuffer->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(framebuffer) &&
           framebuffer->w == surface.Width() && framebuffer->h == surface.Height() &&
           framebuffer->pitch == framebuffer->w * 4;
  }

  // `surface` draws in `framebuffer` from now on (one copy, the first time).
  void Lend(const std::shared_ptr<gdi::Surface>& surface, SDL_Surface* framebuffer) {
    if (surface->Pixels().data() != framebuffer->pixels) {
      Return();
      surface->Rehome(std::make_unique<FramebufferPixels>(framebuffer));
    }
    surface_ = surface;
    pixels_ = framebuffer->pixels;
    width_ = framebuffer->w;
    height_ = framebuffer->h;
  }

  // Before SDL may make a new framebuffer for a window now `width` x `height`.
  void Resized(int width, int height) {
    if (pixels_ && (width != width_ || height != height_)) Return();
  }

  // The surface, if it still draws here, back in memory of its own.
  void Return() {
    if (const std::shared_ptr<gdi::Surface> s = surface_.lock(); s && s->Pixels().data() == pixels_) s->Reclaim();
    surface_.reset();
    pixels_ = nullptr;
  }

 private:
  std::weak_ptr<gdi::Surface> surface_;
  const void* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace win16::backend::sdl
