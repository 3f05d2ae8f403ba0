// What the X11 backend shows its tests: how each view is shown, the monitor,
// whether frames go through MIT-SHM and as coverage, and the host window of
// window mode. In
// the test library only: the program never asks.
#include "platform/backend/x11/x11.h"
#include "platform/backend/x11/x11_state.h"

namespace win16::backend::x11 {

std::optional<X11::NativeView> X11::NativeOf(HWND hwnd) const {
  for (const auto& n : s_->natives) {
    if (n->hwnd == hwnd) return NativeView{n->saver, n->placed, n->mapped, n->window, n->cover};
  }
  return std::nullopt;
}

X11::Area X11::Monitor() const { return {s_->monitor.left, s_->monitor.top, s_->monitor.right, s_->monitor.bottom}; }
bool X11::SharedMemory() const { return s_->shm; }
bool X11::Coverage() const { return s_->segment && s_->segment->Coverage(); }
uint64_t X11::MaskUploads() const { return s_->kept.uploads; }
uint32_t X11::Host() const { return s_->host; }
X11::Area X11::HostSize() const { return {s_->hostSize.left, s_->hostSize.top, s_->hostSize.right, s_->hostSize.bottom}; }

}  // namespace win16::backend::x11
