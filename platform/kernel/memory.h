// Internal: the global heap's blocks.
#pragma once

#include <memory>
#include <vector>

#include "platform/types.h"

namespace win16::memory {

struct Block {
  std::unique_ptr<char[]> bytes;
  DWORD size = 0;
  int locks = 0;
  bool used = false;
};

struct Heap {
  std::vector<Block> blocks{1};  // slot 0 is never a handle
};

}  // namespace win16::memory
