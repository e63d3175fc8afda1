// Memory of the Windows host layer: the C library's heap, through the
// host table so that a test can make an allocation fail: its blocks,
// pass 1's index and the list memory's block.
#include "platform/win32/host.h"
#include "platform/services.h"
#include "platform/index_heap.h"
#include "platform/list_heap.h"

void* dos_alloc(uint16_t size) { return win32.malloc(size); }

void dos_free(void* block) {
  if (block != nullptr) win32.free(block);
}

// Pass 1's index: one block at a time, from the same heap.
IndexEntry* dos_index_alloc(ListPos entries) { return index_from_heap(entries, win32.malloc); }

void dos_index_free(IndexEntry* block) { index_to_heap(block, win32.free); }

uint16_t dos_largest_free() {
  size_t largest = win32.largest_free();
  return largest > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(largest);
}

// The list memory's block, from the same heap.
void* list_heap_alloc(size_t bytes) { return win32.malloc(bytes); }

void* list_heap_grow(void* block, size_t bytes) { return win32.realloc(block, bytes); }

void list_heap_free(void* block) {
  if (block != nullptr) win32.free(block);
}
