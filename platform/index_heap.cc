// Pass 1's index from the heap (index_heap.h).
#include "platform/index_heap.h"

#if !defined(TWINLST_DOS)

namespace {
bool index_held = false;
}  // namespace

IndexWord* index_from_heap(uint16_t words, void* (*alloc)(size_t size)) {
  if (index_held || words == 0 || words > 32752) return nullptr;
  IndexWord* block = static_cast<IndexWord*>(alloc(size_t{words} * sizeof(IndexWord)));
  index_held = block != nullptr;
  return block;
}

void index_to_heap(IndexWord* block, void (*release)(void* block)) {
  if (block == nullptr) return;
  release(block);
  index_held = false;
}

#endif
