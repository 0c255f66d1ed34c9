#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "qlx/core/BaseObjectAllocator.h"

// These call the allocator directly, so they run in every build, the
// sanitizer builds included (where objects themselves do not use it).

namespace {

// A block filled with a byte that names it, so that two blocks handed out
// over each other, or a block written after it was given back, show up as a
// wrong byte.
struct Block {
    unsigned char* bytes;
    std::size_t size;
    unsigned char mark;
};

Block makeBlock(std::size_t size, unsigned char mark)
{
    auto* bytes = static_cast<unsigned char*>(BaseObjectAllocator::allocate(size));
    std::memset(bytes, mark, size);
    return {bytes, size, mark};
}

// True when the block still holds its mark; then gives it back.
bool checkAndFree(const Block& block)
{
    bool intact = true;
    for (std::size_t i = 0; i < block.size; ++i)
        intact = intact && block.bytes[i] == block.mark;
    BaseObjectAllocator::deallocate(block.bytes, block.size);
    return intact;
}

int brokenBlocks(const std::vector<Block>& blocks)
{
    int broken = 0;
    for (const Block& block : blocks)
        broken += checkAndFree(block) ? 0 : 1;
    return broken;
}

TEST(BaseObjectAllocator, EverySizeGetsAlignedBlocksOfItsOwn)
{
    std::vector<Block> blocks;
    for (std::size_t size : {1u, 7u, 8u, 9u, 24u, 40u, 48u, 200u, 255u, 256u, 257u, 448u, 511u, 512u, 513u, 1000u, 70000u}) {
        for (int copy = 0; copy < 3; ++copy) {
            blocks.push_back(makeBlock(size, static_cast<unsigned char>(blocks.size() + 1)));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().bytes) % BaseObjectAllocator::kGranule, 0u)
                << "size " << size;
        }
    }
    EXPECT_EQ(brokenBlocks(blocks), 0);
}

TEST(BaseObjectAllocator, AGivenBackBlockServesTheNextRequestOfItsClass)
{
    void* first = BaseObjectAllocator::allocate(40);
    BaseObjectAllocator::deallocate(first, 40);
    // 33 to 40 bytes share a class.
    void* second = BaseObjectAllocator::allocate(36);
    EXPECT_EQ(second, first);
    BaseObjectAllocator::deallocate(second, 36);
}

TEST(BaseObjectAllocator, CountsTheBytesOfItsClassesInUse)
{
    // Large enough that objects made and freed meanwhile by threads other
    // tests left behind cannot hide it.
    constexpr int kBlocks = 40000;
    int64_t before = BaseObjectAllocator::bytesInUse();
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(BaseObjectAllocator::allocate(250));  // counted as 256
    int64_t held = BaseObjectAllocator::bytesInUse() - before;
    EXPECT_NEAR(static_cast<double>(held), kBlocks * 256.0, kBlocks * 256.0 * 0.05);
    EXPECT_GE(BaseObjectAllocator::chunkBytes(), static_cast<uint64_t>(kBlocks) * 256);
    for (void* block : blocks)
        BaseObjectAllocator::deallocate(block, 250);
    int64_t left = BaseObjectAllocator::bytesInUse() - before;
    EXPECT_NEAR(static_cast<double>(left), 0.0, kBlocks * 256.0 * 0.05);
}

TEST(BaseObjectAllocator, ASizeNotKnownIsFoundFromTheChunks)
{
    void* small = BaseObjectAllocator::allocate(72);
    void* large = BaseObjectAllocator::allocate(4000);
    BaseObjectAllocator::deallocateUnsized(small);
    BaseObjectAllocator::deallocateUnsized(large);
    // The small block went back to its own class.
    void* again = BaseObjectAllocator::allocate(72);
    EXPECT_EQ(again, small);
    BaseObjectAllocator::deallocate(again, 72);
}

TEST(BaseObjectAllocator, ManyThreadsAllocateAndFreeAtOnce)
{
    constexpr int kThreads = 8;
    std::atomic<int> broken {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &broken] {
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<Block> held;
            for (int step = 0; step < 20000; ++step) {
                if (held.size() < 500 && random() % 3) {
                    std::size_t size = 1 + random() % 300;
                    held.push_back(makeBlock(size, static_cast<unsigned char>(1 + step % 250)));
                } else if (!held.empty()) {
                    std::size_t at = random() % held.size();
                    broken += checkAndFree(held[at]) ? 0 : 1;
                    held[at] = held.back();
                    held.pop_back();
                }
            }
            broken += brokenBlocks(held);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(broken.load(), 0);
}

TEST(BaseObjectAllocator, BlocksAreFreedOnAnotherThreadWhileTheirThreadRuns)
{
    // Producers hand their blocks to the main thread through a shared list.
    constexpr int kProducers = 4;
    constexpr int kBlocksEach = 5000;
    std::mutex mutex;
    std::vector<Block> handed;
    std::atomic<int> producing {kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kBlocksEach; ++i) {
                Block block = makeBlock(16 + (i % 8) * 8, static_cast<unsigned char>(p * 50 + i % 50 + 1));
                std::lock_guard<std::mutex> guard(mutex);
                handed.push_back(block);
            }
            --producing;
        });
    }
    int broken = 0;
    int freed = 0;
    while (freed < kProducers * kBlocksEach) {
        std::vector<Block> taken;
        {
            std::lock_guard<std::mutex> guard(mutex);
            taken.swap(handed);
        }
        broken += brokenBlocks(taken);
        freed += static_cast<int>(taken.size());
        if (taken.empty())
            std::this_thread::yield();
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(producing.load(), 0);
}

TEST(BaseObjectAllocator, BlocksOutliveTheThreadThatTookThem)
{
    std::vector<Block> blocks;
    std::thread([&blocks] {
        for (int i = 0; i < 3000; ++i)
            blocks.push_back(makeBlock(8 + (i % 32) * 8, static_cast<unsigned char>(i % 200 + 1)));
    }).join();
    // Freed here after their thread's cache went to the depot, then reused by
    // yet another thread.
    EXPECT_EQ(brokenBlocks(blocks), 0);
    int broken = 0;
    std::thread([&broken] {
        std::vector<Block> reused;
        for (int i = 0; i < 3000; ++i)
            reused.push_back(makeBlock(8 + (i % 32) * 8, static_cast<unsigned char>(i % 200 + 7)));
        broken = brokenBlocks(reused);
    }).join();
    EXPECT_EQ(broken, 0);
}

// ---- frees while a thread exits --------------------------------------------------

// Blocks freed by a thread_local destructor: C++ thread_local destructors run
// before the thread's key destructors, so the cache is still there.
struct ThreadLocalBlocks {
    std::vector<Block> blocks;
    std::atomic<int>* broken = nullptr;
    ~ThreadLocalBlocks()
    {
        if (broken)
            *broken += brokenBlocks(blocks);
    }
};

// Blocks freed, and new ones taken and freed, by a key destructor made after
// the allocator's: it runs once the thread's cache is gone.
struct KeyBlocks {
    std::vector<Block> blocks;
    std::atomic<int>* broken;
    std::atomic<int>* freed;
};

void freeKeyBlocks(void* pointer)
{
    auto* keyBlocks = static_cast<KeyBlocks*>(pointer);
    int broken = brokenBlocks(keyBlocks->blocks);
    Block late = makeBlock(40, 0x5A);
    broken += checkAndFree(late) ? 0 : 1;
    // More blocks of a class than freed ones wait in the depot: the thread,
    // without its cache, is served from stored magazines and new chunks.
    std::vector<Block> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(makeBlock(104, static_cast<unsigned char>(i % 200 + 9)));
    broken += brokenBlocks(many);
    *keyBlocks->broken += broken;
    ++*keyBlocks->freed;
    delete keyBlocks;
}

TEST(BaseObjectAllocator, BlocksFreedWhileTheirThreadExits)
{
    // The allocator's key exists once any block was taken on this thread.
    BaseObjectAllocator::deallocate(BaseObjectAllocator::allocate(8), 8);
    // Full magazines of the class the key destructors take many of wait in
    // the depot.
    std::thread([] {
        std::vector<Block> blocks;
        for (int i = 0; i < 1000; ++i)
            blocks.push_back(makeBlock(104, 1));
        brokenBlocks(blocks);
    }).join();
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key, freeKeyBlocks), 0);
    std::atomic<int> broken {0};
    std::atomic<int> keyBlocksFreed {0};
    for (int round = 0; round < 4; ++round) {
        std::thread([&] {
            thread_local ThreadLocalBlocks local;
            local.broken = &broken;
            auto* keyBlocks = new KeyBlocks {{}, &broken, &keyBlocksFreed};
            for (int i = 0; i < 200; ++i) {
                local.blocks.push_back(makeBlock(24 + (i % 4) * 8, static_cast<unsigned char>(i + 1)));
                keyBlocks->blocks.push_back(makeBlock(24 + (i % 4) * 8, static_cast<unsigned char>(i + 3)));
            }
            pthread_setspecific(key, keyBlocks);
        }).join();
    }
    pthread_key_delete(key);
    EXPECT_EQ(keyBlocksFreed.load(), 4);
    EXPECT_EQ(broken.load(), 0);
    // What those threads gave back is handed out whole again.
    std::vector<Block> reused;
    for (int i = 0; i < 2000; ++i)
        reused.push_back(makeBlock(24 + (i % 4) * 8, static_cast<unsigned char>(i % 250 + 1)));
    EXPECT_EQ(brokenBlocks(reused), 0);
}

}  // namespace
