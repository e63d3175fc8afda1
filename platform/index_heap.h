// Pass 1's index where a host's memory is its heap (Linux, Windows): one
// block at a time, from the allocator the host layer hands in (its host
// table's, so that the tests can refuse it).  Not on DOS, which asks DOS.
#pragma once

#if !defined(TWINLST_DOS)

#include <cstddef>
#include <cstdint>

#include "platform/services.h"

// dos_index_alloc's block from `alloc`; nullptr while one is held.
IndexEntry* index_from_heap(ListPos entries, void* (*alloc)(size_t size));

// dos_index_free's return of the block to `release`; nullptr is passed over.
void index_to_heap(IndexEntry* block, void (*release)(void* block));

#endif
