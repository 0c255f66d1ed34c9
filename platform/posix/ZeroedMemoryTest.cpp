#include "platform/posix/ZeroedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool allZero(const ZeroedMemory& memory)
{
    return std::all_of(memory.data(), memory.data() + memory.size(), [](uint8_t byte) { return byte == 0; });
}

// Heap and mapped blocks alike, at the edges of the two and off page multiples.
const std::size_t sizes[] = {1, 4096, ZeroedMemory::kMappedFrom - 1, ZeroedMemory::kMappedFrom,
                             ZeroedMemory::kMappedFrom + 1, 1 << 20, (1 << 20) + 12345};

TEST(ZeroedMemoryTest, EveryBlockStartsZeroedAndIsWholeWritable)
{
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        ZeroedMemory memory(size);
        ASSERT_NE(memory.data(), nullptr);
        EXPECT_EQ(memory.size(), size);
        EXPECT_TRUE(allZero(memory));
        std::memset(memory.data(), 0xA5, size);
        EXPECT_EQ(memory.data()[0], 0xA5);
        EXPECT_EQ(memory.data()[size - 1], 0xA5);
    }
}

TEST(ZeroedMemoryTest, BlockAfterAWrittenOneIsZeroedAgain)
{
    // Freed memory comes back from the heap or the system with old bytes
    // unless it is cleared: a new picture must not show the last one.
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 3; ++round) {
            ZeroedMemory memory(size);
            ASSERT_NE(memory.data(), nullptr);
            EXPECT_TRUE(allZero(memory));
            std::memset(memory.data(), 0xFF, size);
        }
    }
}

TEST(ZeroedMemoryTest, NothingAskedOrNothingToHaveIsEmpty)
{
    const ZeroedMemory none;
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
    const ZeroedMemory zero(0);
    EXPECT_EQ(zero.data(), nullptr);
    EXPECT_EQ(zero.size(), 0u);
    // More than any address space holds.
    const ZeroedMemory huge(std::size_t{1} << 62);
    EXPECT_EQ(huge.data(), nullptr);
    EXPECT_EQ(huge.size(), 0u);
}

TEST(ZeroedMemoryTest, MovesHandOverTheOneBlock)
{
    for (const std::size_t size : {std::size_t{64}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        ZeroedMemory first(size);
        uint8_t* const block = first.data();
        ASSERT_NE(block, nullptr);
        block[size - 1] = 7;

        ZeroedMemory moved(std::move(first));
        EXPECT_EQ(first.data(), nullptr);
        EXPECT_EQ(first.size(), 0u);
        EXPECT_EQ(moved.data(), block);
        EXPECT_EQ(moved.size(), size);

        // Assignment gives back the target's block and takes the other's.
        ZeroedMemory other(size);
        other = std::move(moved);
        EXPECT_EQ(moved.data(), nullptr);
        EXPECT_EQ(other.data(), block);
        EXPECT_EQ(other.data()[size - 1], 7);

        other.reset();
        EXPECT_EQ(other.data(), nullptr);
        EXPECT_EQ(other.size(), 0u);
    }
}

} // namespace
