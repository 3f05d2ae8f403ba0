// Internal: test hooks of the registered messages and of the help engine.
#pragma once

#include <vector>

#include "platform/testing.h"

namespace win16::registered {
void SetFailure(bool fail);
// With an engine present every WinHelp request succeeds; without one (the
// platform's own case) every request fails. Both are logged.
void SetHelpEngine(bool present);
std::vector<testing::HelpRecord>& HelpLog();
void Reset();
}
