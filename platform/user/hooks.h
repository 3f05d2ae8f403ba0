// Internal: the message-filter hooks.
#pragma once

#include <vector>

#include "platform/win16.h"

namespace win16::hooks {

struct State {
  std::vector<HOOKPROC> chain;  // front is the newest
};

}  // namespace win16::hooks
