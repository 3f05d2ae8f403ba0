// Internal: the layer's virtual keys from what the compositor reports: an
// evdev key code and the keysym the keyboard's layout gives it.
#pragma once

#include <cstdint>

#include "platform/win16.h"

namespace win16::backend::wayland {

// By the keysym first, as virtual keyboards (an on-screen keyboard, a
// typing tool) give their keys any codes; by the key's place for a layout
// without Latin letters. A key that types `typed` and has no virtual key of
// its own gets VK_OEM_8, so its character still arrives. 0 for none.
WORD VirtualKey(uint32_t evdevCode, uint32_t keysym, char typed);

}  // namespace win16::backend::wayland
