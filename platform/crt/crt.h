// Internal: the run-time library's state.
#pragma once

#include <cstdint>

namespace win16::crt {

struct State {
  uint32_t randState = 1;  // rand's seed: srand(1) at the start
};

}  // namespace win16::crt
