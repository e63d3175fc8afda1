// The Windows layer's memory: pass 1's index from the heap, one block at a
// time.
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

TEST_F(Layer, PassOnesIndexIsOneBlockAtATime) {
  IndexWord* block = dos_index_alloc(32752);
  ASSERT_NE(block, nullptr);
  block[32751] = 7;
  EXPECT_EQ(dos_index_alloc(1), nullptr) << "a second block while the first is held";
  dos_index_free(block);
  dos_index_free(nullptr);
  EXPECT_EQ(dos_index_alloc(0), nullptr);
  EXPECT_EQ(dos_index_alloc(32753), nullptr);
  win32.malloc = [](size_t) -> void* { return nullptr; };
  EXPECT_EQ(dos_index_alloc(16), nullptr);
  win32_reset();
  block = dos_index_alloc(16);
  EXPECT_NE(block, nullptr) << "a refused block holds nothing";
  dos_index_free(block);
}

}  // namespace
}  // namespace win32_test
