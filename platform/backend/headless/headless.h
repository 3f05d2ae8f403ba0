// The in-memory backend that tests use.
// Implements: screen size. Not yet: framebuffer, input, cursor (they arrive
// with drawing and dialogs).
#pragma once

#include "platform/backend/backend.h"

namespace win16::backend::headless {

class Headless final : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  INT ScreenWidth() const override { return width_; }
  INT ScreenHeight() const override { return height_; }
  void SetScreenSize(INT width, INT height) {
    width_ = width;
    height_ = height;
  }

 private:
  INT width_ = 640;
  INT height_ = 480;
};

}  // namespace win16::backend::headless
