// The list memory by position (platform/services.h) over ordinary memory,
// for the Linux and the Windows layers: one contiguous run of bytes, the
// area attached at start until the list needs more, then one block from
// the host's heap (list_heap.h) that replaces it, grown by the heap in
// place where it can.  The searches are the C library's, the fastest the host has.
// The DOS program reaches its list through segments and has a provision
// of its own.
#include <cstring>

#include "platform/list_heap.h"
#include "platform/services.h"

namespace {

constexpr ListPos ROOM_MAX = ListPos{32} * 1024 * 1024;  // the most bytes a list may hold here

char* bytes = nullptr;      // the list's first byte: the area, or the heap block
ListPos room = 0;           // the bytes at `bytes`
void* heap_block = nullptr; // the heap block `bytes` lies in, nullptr while it is the area

}  // namespace

void dos_list_attach(ListChar* area, ListPos size) {
  list_heap_free(heap_block);
  heap_block = nullptr;
  bytes = area;
  room = size;
}

char dos_list_get(ListPos at) { return bytes[at]; }

void dos_list_put(ListPos at, char c) { bytes[at] = c; }

ListPos dos_list_find(ListPos from, ListPos count, char c) {
  const void* found = std::memchr(bytes + from, c, count);
  return found != nullptr ? static_cast<ListPos>(static_cast<const char*>(found) - bytes) : LIST_NOWHERE;
}

int dos_list_equal(ListPos at, const char* text, unsigned count) {
  return std::memcmp(bytes + at, text, count) == 0 ? 1 : 0;
}

void dos_list_read(ListPos at, void* out, uint16_t count) { std::memcpy(out, bytes + at, count); }

void dos_list_write(ListPos at, const void* in, uint16_t count) { std::memcpy(bytes + at, in, count); }

void dos_list_move(ListPos to, ListPos from, ListPos count) { std::memmove(bytes + to, bytes + from, count); }

ListPos dos_list_room() { return room; }

ListPos dos_list_room_max() { return ROOM_MAX; }

// The room made `wanted` bytes: out of the area into a new block, the
// front and the back copied over; a heap block grown in place or moved by
// the heap (never beside a copy of its own), its back moved to the new
// end.  Zeros between the front and the back.
int dos_list_reserve(ListPos wanted, ListPos keep_front, ListPos keep_back) {
  if (wanted <= room) return 0;
  if (wanted > ROOM_MAX || keep_front > room || keep_back > room - keep_front) return DOS_ERR_NO_MEMORY;
  void* grown = heap_block == nullptr ? list_heap_alloc(wanted) : list_heap_grow(heap_block, wanted);
  char* block = static_cast<char*>(grown);
  if (block == nullptr) return DOS_ERR_NO_MEMORY;
  const char* old_back = heap_block == nullptr ? bytes + room - keep_back : block + room - keep_back;
  if (heap_block == nullptr) std::memcpy(block, bytes, keep_front);
  std::memmove(block + wanted - keep_back, old_back, keep_back);
  std::memset(block + keep_front, 0, wanted - keep_front - keep_back);
  heap_block = block;
  bytes = block;
  room = wanted;
  return 0;
}
