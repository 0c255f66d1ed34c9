#include "qlx/core/ObjectChunkStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

uintptr_t chunkOf(const void* block)
{
    return reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(ObjectChunkStore::kChunkBytes - 1);
}

std::vector<void*> take(ObjectChunkStore& store, std::size_t count)
{
    std::vector<void*> blocks(count);
    store.take(blocks.data(), count);
    return blocks;
}

// The blocks of `blocks` in chunk `chunk`, and the others.
void splitByChunk(const std::vector<void*>& blocks, uintptr_t chunk, std::vector<void*>& in, std::vector<void*>& out)
{
    for (void* block : blocks)
        (chunkOf(block) == chunk ? in : out).push_back(block);
}

TEST(ObjectChunkStore, EveryClassHandsOutWholeBlocksOfItsOwnAndTakesThemBackInAnyOrder)
{
    // Every size a class of the allocator can have, with check bytes or not.
    for (std::size_t size = 8; size <= 528; size += 8) {
        ObjectChunkStore store(size);
        const std::size_t perChunk = store.blocksPerChunk();
        ASSERT_GE(perChunk * size, ObjectChunkStore::kChunkBytes * 9 / 10) << "size " << size;
        std::vector<void*> blocks = take(store, 2 * perChunk + 3);
        EXPECT_EQ(store.chunkCount(), 3u) << "size " << size;

        // Each block lies whole in a chunk of the store, aligned, apart from
        // every other: the sorted addresses are a block apart at least.
        std::vector<uintptr_t> addresses;
        for (void* block : blocks) {
            auto address = reinterpret_cast<uintptr_t>(block);
            addresses.push_back(address);
            EXPECT_TRUE(store.owns(block));
            EXPECT_EQ(address % 8, 0u);
            EXPECT_EQ(chunkOf(block), chunkOf(reinterpret_cast<char*>(block) + size - 1)) << "size " << size;
            std::memset(block, 0xA5, size);
        }
        std::sort(addresses.begin(), addresses.end());
        for (std::size_t i = 1; i < addresses.size(); ++i)
            ASSERT_GE(addresses[i] - addresses[i - 1], size) << "size " << size;

        // Given back shuffled, each block finds its own bit: the chunks are
        // wholly free again, and their blocks, each once, fill them.
        std::shuffle(blocks.begin(), blocks.end(), std::mt19937(static_cast<unsigned>(size)));
        store.give(blocks.data(), blocks.size());
        EXPECT_EQ(store.freeChunkCount(), 3u) << "size " << size;
        std::vector<void*> again = take(store, 3 * perChunk);
        std::set<uintptr_t> distinct;
        for (void* block : again)
            distinct.insert(reinterpret_cast<uintptr_t>(block));
        EXPECT_EQ(distinct.size(), again.size()) << "size " << size;
        EXPECT_TRUE(std::includes(distinct.begin(), distinct.end(), addresses.begin(), addresses.end()))
            << "size " << size;
        EXPECT_EQ(store.chunkCount(), 3u);
    }
}

TEST(ObjectChunkStore, BlocksComeInAddressOrderWithinAChunk)
{
    ObjectChunkStore store(48);
    std::vector<void*> blocks = take(store, 100);
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
}

TEST(ObjectChunkStore, AWhollyFreeChunkIsGivenBackAndOneWithALiveBlockIsKept)
{
    ObjectChunkStore store(64);
    const std::size_t perChunk = store.blocksPerChunk();
    std::vector<void*> blocks = take(store, 3 * perChunk);
    ASSERT_EQ(store.chunkCount(), 3u);
    // One block of the middle chunk stays in use.
    void* live = blocks[perChunk + perChunk / 2];
    std::memset(live, 0x5C, 64);
    std::vector<void*> others;
    for (void* block : blocks) {
        if (block != live)
            others.push_back(block);
    }
    store.give(others.data(), others.size());

    std::vector<void*> detached;
    store.detachFreeChunks(0, detached);
    ASSERT_EQ(detached.size(), 2u);
    EXPECT_EQ(std::count(detached.begin(), detached.end(), reinterpret_cast<void*>(chunkOf(live))), 0);
    EXPECT_EQ(store.chunkCount(), 1u);
    EXPECT_FALSE(store.owns(detached[0]));
    EXPECT_TRUE(store.owns(live));
    for (void* chunk : detached)
        ObjectChunkStore::unmap(chunk);

    // The kept chunk's other blocks serve the next requests, and the live
    // block is untouched by them.
    std::vector<void*> next = take(store, perChunk - 1);
    EXPECT_EQ(store.chunkCount(), 1u);
    for (void* block : next) {
        EXPECT_EQ(chunkOf(block), chunkOf(live));
        EXPECT_NE(block, live);
        std::memset(block, 0x11, 64);
    }
    EXPECT_EQ(std::count(static_cast<unsigned char*>(live), static_cast<unsigned char*>(live) + 64, 0x5C), 64);

    // Once its last block is back, it goes too.
    store.give(next.data(), next.size());
    store.give(&live, 1);
    store.detachFreeChunks(0, detached);
    EXPECT_EQ(detached.size(), 3u);
    EXPECT_EQ(store.chunkCount(), 0u);
    ObjectChunkStore::unmap(detached.back());
}

TEST(ObjectChunkStore, KeepsTheWhollyFreeChunksItIsToldToKeep)
{
    for (std::size_t kept : {0u, 1u, 2u, 4u, 5u}) {
        ObjectChunkStore store(128);
        std::vector<void*> blocks = take(store, 4 * store.blocksPerChunk());
        store.give(blocks.data(), blocks.size());
        ASSERT_EQ(store.freeChunkCount(), 4u);
        std::vector<void*> detached;
        store.detachFreeChunks(kept, detached);
        const std::size_t left = std::min<std::size_t>(kept, 4);
        EXPECT_EQ(detached.size(), 4 - left) << "kept " << kept;
        EXPECT_EQ(store.freeChunkCount(), left) << "kept " << kept;
        EXPECT_EQ(store.chunkCount(), left) << "kept " << kept;
        for (void* chunk : detached)
            ObjectChunkStore::unmap(chunk);
        // What is kept serves the next requests without a new chunk.
        std::vector<void*> next = take(store, left * store.blocksPerChunk());
        EXPECT_EQ(store.chunkCount(), left) << "kept " << kept;
        store.give(next.data(), next.size());
    }
}

TEST(ObjectChunkStore, ChunksPartlyInUseServeBeforeWhollyFreeOnes)
{
    ObjectChunkStore store(32);
    const std::size_t perChunk = store.blocksPerChunk();
    std::vector<void*> blocks = take(store, 2 * perChunk);
    const uintptr_t first = chunkOf(blocks.front());
    std::vector<void*> inFirst;
    std::vector<void*> inSecond;
    splitByChunk(blocks, first, inFirst, inSecond);
    ASSERT_EQ(inSecond.size(), perChunk);
    // The second chunk wholly free, ten blocks of the first back.
    store.give(inSecond.data(), inSecond.size());
    store.give(inFirst.data(), 10);
    std::vector<void*> next = take(store, 10);
    for (void* block : next)
        EXPECT_EQ(chunkOf(block), first);
    EXPECT_EQ(store.freeChunkCount(), 1u);
}

}  // namespace
