#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "value/pool.h"

using namespace brix::value;

namespace {

// A size nothing else in brix uses, so the pool starts empty here.
constexpr size_t blockSize = 208;
constexpr size_t blockAlign = 16;
using TestPool = NodePool<blockSize, blockAlign>;

// More blocks than one slab holds: every block must be its own, aligned and
// usable, across the change of slab too.
TEST(NodePool, HandsOutDistinctAlignedBlocksAcrossSlabs) {
    std::vector<char*> blocks;
    for (size_t index = 0; index < 1000; ++index) {
        auto* block = static_cast<char*>(TestPool::allocate());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % blockAlign, 0u);
        std::memset(block, static_cast<int>(index & 0xff), blockSize);
        blocks.push_back(block);
    }
    for (size_t index = 0; index < blocks.size(); ++index)
        ASSERT_EQ(blocks[index][blockSize - 1], static_cast<char>(index & 0xff)) << index;
    std::vector<char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t index = 1; index < sorted.size(); ++index)
        ASSERT_GE(sorted[index] - sorted[index - 1], static_cast<std::ptrdiff_t>(blockSize));
    for (char* block : blocks)
        TestPool::release(block);
}

TEST(NodePool, ReusesReleasedBlocksBeforeFreshOnes) {
#if BRIX_POOL_ENABLED
    void* first = TestPool::allocate();
    void* second = TestPool::allocate();
    TestPool::release(first);
    TestPool::release(second);
    EXPECT_EQ(TestPool::allocate(), second);
    EXPECT_EQ(TestPool::allocate(), first);
    TestPool::release(first);
    TestPool::release(second);
#else
    GTEST_SKIP() << "the pool steps aside under the address sanitizer";
#endif
}

} // namespace
