// Internal: the pen extension's module, present only when a test stands one in.
#pragma once

#include "platform/win16.h"

namespace win16::procinst {

// GetSystemMetrics(SM_PENWINDOWS)'s module; 0: no pen extension.
HMODULE PenModule();

}  // namespace win16::procinst
