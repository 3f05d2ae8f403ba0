// Internal: the pen extension that tests can make present, and procedure
// instances that tests can make fail.
#pragma once

#include "platform/win16.h"

namespace win16::procinst {

// Installs a pen extension whose "RegisterPenApp" is `registerPenApp`
// (nullptr removes it); GetSystemMetrics(SM_PENWINDOWS) then reports it.
void SetPenExtension(FARPROC registerPenApp);
HMODULE PenModule();
// The MakeProcInstance call after `skip` successful ones gives none, once.
void FailMake(int skip);
// Every MakeProcInstance gives none while `fail` holds.
void FailEvery(bool fail);
void Reset();

}  // namespace win16::procinst
