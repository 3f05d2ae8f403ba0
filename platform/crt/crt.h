// Internal: the run-time library's state that tests reset.
#pragma once

namespace win16::crt {
void Reset();
}
