// The list memory's block from a host's heap (Linux, Windows): the shared
// list memory (platform/listarea.cc) asks each host's memory.cc for it, so
// that the block comes through the host table's allocator (host.malloc,
// win32.malloc) and a test can refuse it there.  Not on DOS, which asks DOS.
#pragma once

#if !defined(TWINLST_DOS)

#include <cstddef>

// A block of `bytes` bytes from the host's heap, or nullptr.
void* list_heap_alloc(size_t bytes);

// The block of list_heap_alloc made `bytes` long, in place or moved, its
// bytes kept up to the shorter length; nullptr when refused, `block` then
// as it was.
void* list_heap_grow(void* block, size_t bytes);

// Gives a block of list_heap_alloc back; nullptr is passed over.
void list_heap_free(void* block);

#endif
