// What memory.cc offers the rest of the layer beside its services: blocks
// of paragraphs from DOS (functions 48h, 49h, 4Ah), for the list memory's
// room beyond the area (listarea.cc), which must leave pass 1's index its
// block.  Not for callers outside platform/dos/ but the DOSBox suite's probe
// program (tests/dos/probe.cc).
#pragma once

#include <cstdint>

// A block of `paragraphs` (at least 1) from DOS: its segment, 0 when DOS
// has none so large.
uint16_t block_alloc(uint16_t paragraphs);

// Makes the block at `segment`, now of `current` paragraphs, hold
// `paragraphs` where it lies.  True when it does; false, the block as it
// was, when the memory behind it is taken.
bool block_resize(uint16_t segment, uint16_t current, uint16_t paragraphs);

// Gives the block at `segment` back; 0 is passed over.
void block_free(uint16_t segment);

// The most paragraphs a block may hold now while pass 1's index can still
// have its block (the largest the index service grants), when the index
// holds none: a new block, or the block at `segment` (0: none) of `current`
// paragraphs grown where it lies or moved.  0 when DOS has no more than the
// index's share.
uint16_t block_most(uint16_t segment, uint16_t current);
