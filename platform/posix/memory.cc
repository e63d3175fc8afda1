// Memory of the host layer: blocks of 16-bit sizes from the heap, through
// the host table, the comparison's index and the list memory's block.
#include <cstddef>
#include <cstdint>

#include "platform/services.h"
#include "platform/index_heap.h"
#include "platform/list_heap.h"
#include "platform/posix/host.h"

void* dos_alloc(uint16_t size) { return host.malloc(size == 0 ? 1 : size); }

void dos_free(void* block) {
  if (block != nullptr) host.free(block);
}

uint16_t dos_largest_free() {
  size_t largest = host.largest_free();
  return static_cast<uint16_t>(largest > 0xFFFF ? 0xFFFF : largest);
}

// The index block comes from the heap too (so that the unit tests can
// refuse it through host.malloc).
IndexEntry* dos_index_alloc(ListPos entries) { return index_from_heap(entries, host.malloc); }

void dos_index_free(IndexEntry* block) { index_to_heap(block, host.free); }

// The list memory's block too, so that a test can refuse it.
void* list_heap_alloc(size_t bytes) { return host.malloc(bytes); }

void* list_heap_grow(void* block, size_t bytes) { return host.realloc(block, bytes); }

void list_heap_free(void* block) {
  if (block != nullptr) host.free(block);
}
