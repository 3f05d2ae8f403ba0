// Internal: test hooks of the registered messages.
#pragma once

namespace win16::registered {
void SetFailure(bool fail);
void Reset();
}
