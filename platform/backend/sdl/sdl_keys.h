// Internal: SDL's keys as the layer's virtual keys.
#pragma once

#include <SDL.h>

#include "platform/win16.h"

namespace win16::backend::sdl {

// The virtual key of a key: letters follow what the layout prints on the key,
// the digit row, the keypad and punctuation follow the key's place, as the
// platform's keyboard drivers do. 0 for keys the platform has no name for.
WORD VirtualKey(const SDL_Keysym& key);

}  // namespace win16::backend::sdl
