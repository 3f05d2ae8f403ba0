// Global memory: handles are small numbers into a table of blocks, so a stale
// or foreign handle is refused instead of being dereferenced.
#include "platform/kernel/memory.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/kernel/api.h"
#include "platform/layer.h"
#include "platform/seams.h"

namespace win16 {
namespace {

using memory::Block;
using memory::Heap;

// The platform's global heap could hand out blocks of up to 16 MB.
constexpr DWORD kMaxBlock = 16u * 1024u * 1024u;

Heap& heap() { return layer().memory; }

Block* Find(HGLOBAL h) {
  auto& blocks = heap().blocks;
  if (h == 0 || h >= blocks.size() || !blocks[h].used) return nullptr;
  return &blocks[h];
}

}  // namespace

HGLOBAL GlobalAlloc(UINT fuAlloc, DWORD cbAlloc) {
  Heap& hp = heap();
  if (seams::Fails(seams::Call::GlobalAlloc) || cbAlloc > kMaxBlock) return 0;
  size_t slot = 1;
  while (slot < hp.blocks.size() && hp.blocks[slot].used) ++slot;
  if (slot > 0xFFFE) return 0;
  if (slot == hp.blocks.size()) hp.blocks.emplace_back();
  Block& b = hp.blocks[slot];
  b.bytes.reset(new (std::nothrow) char[cbAlloc == 0 ? 1 : cbAlloc]);
  if (!b.bytes) return 0;
  if (fuAlloc & GMEM_ZEROINIT) std::memset(b.bytes.get(), 0, cbAlloc == 0 ? 1 : cbAlloc);
  b.size = cbAlloc;
  b.locks = 0;
  b.used = true;
  return static_cast<HGLOBAL>(slot);
}

LPVOID GlobalLock(HGLOBAL hglb) {
  Block* b = Find(hglb);
  if (!b || seams::Fails(seams::Call::GlobalLock)) return nullptr;
  ++b->locks;
  return b->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL hglb) {
  Block* b = Find(hglb);
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hglb) {
  Block* b = Find(hglb);
  if (!b) return hglb;
  *b = Block{};
  return 0;
}

DWORD GlobalSize(HGLOBAL hglb) {
  Block* b = Find(hglb);
  return b ? b->size : 0;
}

}  // namespace win16
