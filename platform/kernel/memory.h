// Internal: the global heap's start state and its count of live blocks.
#pragma once

namespace win16::memory {

void Reset();
int LiveBlocks();

}  // namespace win16::memory
