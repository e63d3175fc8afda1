// The Windows layer's memory: blocks from the heap slot of the host table,
// and pass 1's index from it, one block at a time.
#include "tests/windows/layer_fixture.h"

#include "platform/services_cases.h"

namespace win32_test {
namespace {

TEST_F(Layer, BlocksComeFromTheHeapSlotInSixteenBitSizes) {
  void* block = dos_alloc(65535);
  ASSERT_NE(block, nullptr);
  static_cast<char*>(block)[65534] = 1;
  dos_free(block);
  dos_free(nullptr);
  win32.malloc = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(dos_alloc(16), nullptr) << "a heap that refuses gives no block";
  win32.largest_free = []() -> size_t { return 100000; };
  EXPECT_EQ(dos_largest_free(), 65535) << "clamped to 16 bits";
}

TEST_F(Layer, PassOnesIndexIsOneBlockAtATime) {
  IndexEntry* block = dos_index_alloc(DOS_INDEX_ENTRIES_MAX);
  ASSERT_NE(block, nullptr);
  block[DOS_INDEX_ENTRIES_MAX - 1] = 7;
  EXPECT_EQ(dos_index_alloc(1), nullptr) << "a second block while the first is held";
  dos_index_free(block);
  dos_index_free(nullptr);
  EXPECT_EQ(dos_index_alloc(0), nullptr);
  EXPECT_EQ(dos_index_alloc(DOS_INDEX_ENTRIES_MAX + 1), nullptr);
  win32.malloc = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(dos_index_alloc(16), nullptr);
  win32_reset();
  block = dos_index_alloc(16);
  EXPECT_NE(block, nullptr) << "a refused block holds nothing";
  dos_index_free(block);
}

// ---------------------------------------------------------------- the list memory

void* no_block(size_t) { return nullptr; }
void refuse_heap() { win32.malloc = no_block; }

TEST_F(Layer, ListMemoryGrowsKeepingItsFrontAndBack) {
  services_cases::expect_reserves(refuse_heap, win32_reset);
}

TEST_F(Layer, ListServicesReachTheGrownMemory) {
  char area[services_cases::kListAreaBytes];
  EXPECT_STREQ(services_cases::grown_list_fault(area), "");
}

}  // namespace
}  // namespace win32_test
