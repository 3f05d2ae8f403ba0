// Internal: the message boxes shown so far, for the test seams, and the
// control ids inside a box.
#pragma once

#include "platform/testing.h"

namespace win16::messagebox {

inline constexpr INT kTextId = -1;  // the static that holds the message
inline constexpr INT kIconId = 20;  // the icon, when the box has one

std::vector<testing::MessageBoxRecord>& Log();

}  // namespace win16::messagebox
