/*
 * Allocates and frees through Bullet's own aligned allocation functions to check the pool that
 * BulletMemory puts behind them. One test follows a single block through free and reuse, the other
 * holds blocks of many sizes at once and looks for overlap. Both depend on blocks arriving
 * zero-filled, and both are skipped when the pool is not in use.
 */
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/physics/BulletMemory.h"

namespace {

bool AllZero(const void* p, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

bool Aligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

class BulletMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests need no check
        // of their own.
        if (!BulletMemory::Pooled())
            GTEST_SKIP() << "Bullet keeps its own allocator in sanitizer builds";
    }
};

TEST_F(BulletMemoryTest, AFreedBlockIsReusedZeroFilled) {
    void* first = btAlignedAlloc(200, 16);
    ASSERT_NE(first, nullptr);
    // Dirtying the block first gives the later zero check its meaning, since a fresh block could
    // be zero anyway.
    std::memset(first, 0xAB, 200);
    btAlignedFree(first);
    // The counters cover the whole process, so the test compares them before and after one
    // allocation instead of expecting fixed totals.
    const BulletMemory::Counts before = BulletMemory::GetCounts();
    void* again = btAlignedAlloc(180, 16);  // the same size class
    const BulletMemory::Counts after = BulletMemory::GetCounts();
    EXPECT_EQ(again, first);
    EXPECT_EQ(after.fresh, before.fresh);
    EXPECT_EQ(after.reused, before.reused + 1);
    EXPECT_TRUE(AllZero(again, 180));
    btAlignedFree(again);
}

TEST_F(BulletMemoryTest, BlocksOfEverySizeAndAlignmentAreAlignedZeroedAndApart) {
    struct Case {
        size_t size;
        int alignment;
    };
    // Pooled sizes at and across class edges, a block above the largest class, and stricter alignments.
    const Case cases[] = {{1, 16},        {32, 16},       {33, 16},
                          {1024, 16},     {1u << 20, 16}, {(1u << 20) + 1, 16},
                          {3u << 20, 16}, {100, 64},      {5000, 128}};
    void* blocks[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        blocks[i] = btAlignedAlloc(c.size, c.alignment);
        ASSERT_NE(blocks[i], nullptr) << c.size;
        EXPECT_TRUE(Aligned(blocks[i], static_cast<size_t>(c.alignment))) << c.size << " / " << c.alignment;
        EXPECT_TRUE(AllZero(blocks[i], c.size)) << c.size;
        // Block i is filled with i + 1, so the nine blocks hold 1 to 9: distinct values, and none
        // equal to the zero fill.
        std::memset(blocks[i], static_cast<int>(i + 1), c.size);
    }
    // Writing each block whole left every other block as it was.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_EQ(bytes[0], i + 1);
        // The first and last bytes are enough to reveal a neighbour that ran into either end.
        EXPECT_EQ(bytes[cases[i].size - 1], i + 1);
    }
    for (void* b : blocks)
        btAlignedFree(b);
    btAlignedFree(nullptr);
}

}  // namespace
