// Memory of the DOS build: the heap in the main segment, and blocks from
// DOS for the comparison's index and the list memory's room beyond the area
// (memory.h).
#include <cstdint>

#include "platform/dos/int21.h"
#include "platform/dos/memory.h"
#include "platform/services.h"

// ---------------------------------------------------------------- memory

// The heap is the free part of the main segment between the program's data
// (__heap_start, from the linker script) and the stack.  Blocks are taken
// from its low end, one after the other, each behind a word that holds its
// size; freeing the last block gives its bytes back (with any freed blocks
// below it), freeing another only marks it.  The program holds one block
// at a time, so the whole heap is free again after each save.
extern "C" char __heap_start[];
extern "C" char __heap_end[];

namespace {

constexpr uint16_t FREED = 0x8000;  // marks the size word of a block given back
char* heap_top = nullptr;          // first byte not handed out

char* top() { return heap_top != nullptr ? heap_top : __heap_start; }

}  // namespace

uint16_t dos_largest_free() {
  uint32_t room = static_cast<uint32_t>(__heap_end - top());
  if (room <= 2) return 0;
  room -= 2;
  return room >= FREED ? FREED - 1 : static_cast<uint16_t>(room);
}

void* dos_alloc(uint16_t size) {
  if (size == 0 || size > dos_largest_free()) return nullptr;
  char* block = top();
  *reinterpret_cast<uint16_t*>(block) = size;
  heap_top = block + 2 + size;
  return block + 2;
}

void dos_free(void* block) {
  if (block == nullptr) return;
  char* start = static_cast<char*>(block) - 2;
  uint16_t* word = reinterpret_cast<uint16_t*>(start);
  if (start + 2 + (*word & ~FREED) != top()) {
    *word |= FREED;
    return;
  }
  heap_top = start;
  // Freed blocks right below give their bytes back too.
  for (;;) {
    char* at = __heap_start;
    char* below = nullptr;
    while (at < heap_top) {
      below = at;
      at += 2 + (*reinterpret_cast<uint16_t*>(at) & ~FREED);
    }
    if (below == nullptr || (*reinterpret_cast<uint16_t*>(below) & FREED) == 0) return;
    heap_top = below;
  }
}

// ---------------------------------------------------------------- blocks from DOS

namespace {

// Function 48h or 4Ah (ES = `segment`) with BX = `paragraphs`.  False
// when DOS gave them, *result then AX (48h: the block's segment); true when
// it failed, *result then BX: the most paragraphs DOS has for the call.  A
// 4Ah that cannot grow a block so far may have grown it as far as it can.
bool block_call(uint16_t ax, uint16_t segment, uint16_t paragraphs, uint16_t* result) {
  DosRegisters r = {ax, paragraphs, 0, 0, 0, 0};
  const bool failed = (dos_int21_segment(&r, segment) & DOS_CARRY) != 0;
  *result = failed ? r.bx : r.ax;
  return failed;
}

constexpr uint16_t ALL = 0xFFFF;                  // more paragraphs than DOS ever has
// The index's largest block: its paragraphs, and DOS's in front of them.
constexpr uint16_t INDEX_SHARE = (DOS_INDEX_ENTRIES_MAX + 3) / 4 + 1;

uint16_t index_segment = 0;  // the index's block, 0 while none is held

}  // namespace

uint16_t block_alloc(uint16_t paragraphs) {
  uint16_t segment;
  return block_call(0x4800, 0, paragraphs, &segment) ? 0 : segment;
}

bool block_resize(uint16_t segment, uint16_t current, uint16_t paragraphs) {
  uint16_t most;
  if (!block_call(0x4A00, segment, paragraphs, &most)) return true;
  block_call(0x4A00, segment, current, &most);
  return false;
}

void block_free(uint16_t segment) {
  if (segment == 0) return;
  DosRegisters r = {0x4900, 0, 0, 0, 0, 0};
  dos_int21_segment(&r, segment);
}

uint16_t block_most(uint16_t segment, uint16_t current) {
  uint16_t most, in_place;
  block_call(0x4800, 0, ALL, &most);  // never given: it fails with the largest free block
  if (segment != 0) {
    block_call(0x4A00, segment, ALL, &in_place);  // fails likewise, and may grow the block: back to its size
    block_call(0x4A00, segment, current, &current);
    if (in_place > most) most = in_place;
  }
  const uint16_t share = index_segment != 0 ? 0 : INDEX_SHARE;
  return most > share ? static_cast<uint16_t>(most - share) : 0;
}

// ---------------------------------------------------------------- the comparison's index

// A block of its own from DOS (function 48h), behind the program's memory.
// FS is set one paragraph below it, so that the block begins at offset 16
// and no word of it lies at the null pointer; nothing else in the program
// loads FS after start.

IndexEntry* dos_index_alloc(ListPos entries) {
  if (index_segment != 0 || entries == 0 || entries > DOS_INDEX_ENTRIES_MAX) return nullptr;
  index_segment = block_alloc(static_cast<uint16_t>((entries + 3u) / 4u));
  if (index_segment == 0) return nullptr;
  const uint16_t below = static_cast<uint16_t>(index_segment - 1);
  asm volatile("movw %w0, %%fs" : : "r"(below) : "memory");
  return reinterpret_cast<IndexEntry*>(static_cast<uintptr_t>(16));
}

void dos_index_free(IndexEntry* block) {
  if (block == nullptr || index_segment == 0) return;
  block_free(index_segment);
  index_segment = 0;
}
