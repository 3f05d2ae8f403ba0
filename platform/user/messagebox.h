// Internal: the message boxes shown so far, for the test seams.
#pragma once

#include "platform/testing.h"

namespace win16::messagebox {

std::vector<testing::MessageBoxRecord>& Log();

}  // namespace win16::messagebox
