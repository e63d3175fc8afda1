// Memory of the Windows host layer: the C library's heap, through the
// host table so that a test can make an allocation fail.
#include "platform/win32/host.h"
#include "platform/dos.h"

void* dos_alloc(uint16_t size) { return win32.malloc(size); }

void dos_free(void* block) {
  if (block != nullptr) win32.free(block);
}

// Pass 1's index: one block at a time, from the same heap.
namespace {
bool index_held = false;
}  // namespace

IndexWord* dos_index_alloc(uint16_t words) {
  if (index_held || words == 0 || words > 32752) return nullptr;
  IndexWord* block = static_cast<IndexWord*>(win32.malloc(size_t{words} * sizeof(IndexWord)));
  index_held = block != nullptr;
  return block;
}

void dos_index_free(IndexWord* block) {
  if (block == nullptr) return;
  win32.free(block);
  index_held = false;
}

uint16_t dos_largest_free() {
  size_t largest = win32.largest_free();
  return largest > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(largest);
}
