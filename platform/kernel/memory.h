// Internal: the global heap's test hooks.
#pragma once

namespace win16::memory {

void Reset();
void FailAlloc(int skip);
void FailLock(int skip);
int LiveBlocks();

}  // namespace win16::memory
