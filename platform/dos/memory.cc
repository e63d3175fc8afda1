// Memory of the DOS build: the heap in the main segment, and a block of its
// own for the comparison's index.
#include <cstdint>

#include "platform/dos/int21.h"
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

// ---------------------------------------------------------------- the comparison's index

// A block of its own from DOS (function 48h), behind the program's memory.
// FS is set one paragraph below it, so that the block begins at offset 16
// and no word of it lies at the null pointer; nothing else in the program
// loads FS after start.  Function 49h takes the block back in ES.
namespace {

uint16_t index_segment = 0;  // the block's segment, 0 while none is held

}  // namespace

IndexEntry* dos_index_alloc(ListPos entries) {
  if (index_segment != 0 || entries == 0 || entries > DOS_INDEX_ENTRIES_MAX) return nullptr;
  DosRegisters r = {0x4800, static_cast<uint16_t>((entries + 3u) / 4u), 0, 0, 0, 0};
  if (int21(r)) return nullptr;
  index_segment = r.ax;
  const uint16_t below = static_cast<uint16_t>(index_segment - 1);
  asm volatile("movw %w0, %%fs" : : "r"(below) : "memory");
  return reinterpret_cast<IndexEntry*>(static_cast<uintptr_t>(16));
}

void dos_index_free(IndexEntry* block) {
  if (block == nullptr || index_segment == 0) return;
  DosRegisters r{};
  r.ax = 0x4900;
  dos_int21_segment(&r, index_segment);
  index_segment = 0;
}
