// The host layer's memory: 16-bit sizes from the heap.
#include "tests/posix/layer_fixture.h"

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

}  // namespace
}  // namespace layer_test
