// Internal: the registered messages' names.
#pragma once

#include <string>
#include <vector>

namespace win16::registered {

struct State {
  std::vector<std::string> names;
};

}  // namespace win16::registered
