// Internal: the scene the screen is to show, made from the window table.
#pragma once

#include "platform/backend/scene.h"

namespace win16::scene {

// Every shown top-level window as a view, back to front, each after the
// window that owns it. While a saver window covers the screen (a shown
// WS_EX_TOPMOST window over all of it), the windows it owns and the ones
// made after it (its prompt, a message box of its start-up) are drawn
// inside it, above it; what was there before stays under it.
backend::Scene Build();

}  // namespace win16::scene
