// Internal: the control ids inside a message box.
#pragma once

#include "platform/win16.h"

namespace win16::messagebox {

inline constexpr INT kTextId = -1;  // the static that holds the message
inline constexpr INT kIconId = 20;  // the icon, when the box has one

}  // namespace win16::messagebox
