// Internal: the registered messages' start state.
#pragma once

namespace win16::registered {
void Reset();
}
