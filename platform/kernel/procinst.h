// Internal: the pen extension that tests can make present.
#pragma once

#include "platform/win16.h"

namespace win16::procinst {

// Installs a pen extension whose "RegisterPenApp" is `registerPenApp`
// (nullptr removes it); GetSystemMetrics(SM_PENWINDOWS) then reports it.
void SetPenExtension(FARPROC registerPenApp);
HMODULE PenModule();
void Reset();

}  // namespace win16::procinst
