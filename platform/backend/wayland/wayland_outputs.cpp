// The compositor's outputs: where each lies and how big it is. The first
// one announced is the layer's screen.
#include <algorithm>

#include "platform/backend/wayland/wayland_state.h"

namespace win16::backend::wayland {
namespace {

using State = Wayland::State;

Output& Of(void* data) { return *static_cast<Output*>(data); }

void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
              int32_t transform) {
  Of(data).x = x;
  Of(data).y = y;
  Of(data).transform = transform;
}

void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // An output may report modes it is not using; their sizes must not replace the current one's.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  Of(data).modeWidth = width;
  Of(data).modeHeight = height;
}

// Until this is set, Screen() and the saver's plans pass the output over, so a half-reported size
// is not used.
void Done(void* data, wl_output*) { Of(data).described = true; }
void Scale(void* data, wl_output*, int32_t factor) { Of(data).scale = factor > 0 ? factor : 1; }
// These two events came with version 4 and BindOutput asks for 3 at most; the entries just fill
// the listener.
void Name(void*, wl_output*, const char*) {}
void Description(void*, wl_output*, const char*) {}

const wl_output_listener kListener = {&Geometry, &Mode, &Done, &Scale, &Name, &Description};

}  // namespace

// Turns first, then divides, rounding down: a 3840x2160 mode turned by 90 degrees at scale 2 gives
// 1080x1920.
Size LogicalSize(const Output& o) {
  const bool turned = o.transform == WL_OUTPUT_TRANSFORM_90 || o.transform == WL_OUTPUT_TRANSFORM_270 ||
                      o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
  const int w = turned ? o.modeHeight : o.modeWidth;
  const int h = turned ? o.modeWidth : o.modeHeight;
  const int scale = o.scale > 0 ? o.scale : 1;
  return {w / scale, h / scale};
}

void BindOutput(State& s, uint32_t name, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->name = name;
  // Version 2 brings "done" and the scale; an output of version 1 is
  // described once its mode is known.
  o->output = static_cast<wl_output*>(wl_registry_bind(s.registry, name, &wl_output_interface, std::min(version, 3u)));
  // The listener keeps the Output's bare address, which stays good when the unique_ptr moves into
  // the vector and when the vector grows.
  wl_output_add_listener(o->output, &kListener, o.get());
  if (version < 2) o->described = true;
  s.outputs.push_back(std::move(o));
}

void ForgetOutput(State& s, uint32_t name) {
  auto it = std::find_if(s.outputs.begin(), s.outputs.end(), [&](const auto& o) { return o->name == name; });
  // GlobalRemove passes the name of whatever global went, so finding no output is normal.
  if (it == s.outputs.end()) return;
  // Its covers go with it.
  std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) {
    if (n->role == Native::Role::Window || n->output != name) return false;
    // Clears the focus and pointer references to this surface before it is freed.
    s.Forget(n.get());
    return true;
  });
  // The release request exists from version 3 on; an older output can only be dropped on our side.
  if (wl_output_get_version((*it)->output) >= 3) wl_output_release((*it)->output);
  else wl_output_destroy((*it)->output);
  s.outputs.erase(it);
}

}  // namespace win16::backend::wayland
