// Pass 1's index from the heap (index_heap.h).
#include "platform/index_heap.h"

#if !defined(TWINLST_DOS)

namespace {
bool index_held = false;
}  // namespace

IndexEntry* index_from_heap(ListPos entries, void* (*alloc)(size_t size)) {
  if (index_held || entries == 0 || entries > DOS_INDEX_ENTRIES_MAX) return nullptr;
  IndexEntry* block = static_cast<IndexEntry*>(alloc(size_t{entries} * sizeof(IndexEntry)));
  index_held = block != nullptr;
  return block;
}

void index_to_heap(IndexEntry* block, void (*release)(void* block)) {
  if (block == nullptr) return;
  release(block);
  index_held = false;
}

#endif
