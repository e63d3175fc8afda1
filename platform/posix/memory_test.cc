// The host layer's memory: 16-bit sizes from the heap.
#include "tests/posix/layer_fixture.h"

#include "platform/services_cases.h"

namespace layer_test {
namespace {

// ---------------------------------------------------------------- memory

size_t small_heap() { return 100000; }

TEST_F(Layer, MemoryHasSixteenBitSizes) {
  start_on_c();
  void* block = dos_alloc(65535);
  ASSERT_NE(block, nullptr);
  memset(block, 1, 65535);
  dos_free(block);
  dos_free(nullptr);
  EXPECT_EQ(dos_largest_free(), 65535);
  host.largest_free = small_heap;
  EXPECT_EQ(dos_largest_free(), 65535) << "clamped to 16 bits";
}

// ---------------------------------------------------------------- the list memory

void* no_block(size_t) { return nullptr; }
void refuse_heap() { host.malloc = no_block; }

TEST_F(Layer, ListMemoryGrowsKeepingItsFrontAndBack) {
  services_cases::expect_reserves(refuse_heap, host_reset);
}

TEST_F(Layer, ListServicesReachTheGrownMemory) {
  char area[services_cases::kListAreaBytes];
  EXPECT_STREQ(services_cases::grown_list_fault(area), "");
}

}  // namespace
}  // namespace layer_test
