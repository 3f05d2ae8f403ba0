// The one seam to the real machine. A backend is chosen once at start-up;
// everything above it is the same for every backend.
#pragma once

#include <memory>

#include "platform/win16.h"

namespace win16::backend {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual INT ScreenWidth() const = 0;
  virtual INT ScreenHeight() const = 0;
  // A descriptor that becomes readable when input may be waiting, or -1 when
  // input only arrives from the loop's own thread.
  virtual int InputFd() const { return -1; }
};

Backend& Current();
void Select(std::unique_ptr<Backend> backend);

}  // namespace win16::backend
