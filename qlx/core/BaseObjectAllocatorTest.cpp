#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/core/ForkTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define ALLOCATOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATOR_TEST_ASAN 1
#endif
#endif
#ifdef ALLOCATOR_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#ifdef ALLOCATOR_TEST_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// The bytes a request of `size` is counted at: its class with its check bytes.
int64_t classBytesOf(std::size_t size)
{
    const std::size_t granule = BaseObjectAllocator::kGranule;
    return static_cast<int64_t>((size + BaseObjectAllocator::kCheckBytes + granule - 1) / granule * granule);
}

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
    const double expected = static_cast<double>(kBlocks * classBytesOf(250));
    int64_t before = BaseObjectAllocator::bytesInUse();
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(BaseObjectAllocator::allocate(250));
    int64_t held = BaseObjectAllocator::bytesInUse() - before;
    EXPECT_NEAR(static_cast<double>(held), expected, expected * 0.05);
    EXPECT_GE(static_cast<double>(BaseObjectAllocator::chunkBytes()), expected);
    for (void* block : blocks)
        BaseObjectAllocator::deallocate(block, 250);
    int64_t left = BaseObjectAllocator::bytesInUse() - before;
    EXPECT_NEAR(static_cast<double>(left), 0.0, expected * 0.05);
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

TEST(BaseObjectAllocator, AResizedBlockKeepsItsBytesAndGoesBackAtItsNewSize)
{
    struct Resize {
        std::size_t from;
        std::size_t to;
    };
    // Within a class, across classes both ways, between a class and the C
    // library both ways, and within the C library.
    const Resize resizes[] = {{36, 40}, {40, 36}, {40, 200}, {200, 40}, {100, 600}, {600, 100}, {1000, 3000}};
    for (const Resize& resize : resizes) {
        Block block = makeBlock(resize.from, 0x3C);
        auto* resized =
            static_cast<unsigned char*>(BaseObjectAllocator::resizeBlock(block.bytes, resize.from, resize.to));
        std::size_t kept = std::min(resize.from, resize.to);
        std::size_t intact = 0;
        while (intact < kept && resized[intact] == 0x3C)
            ++intact;
        EXPECT_EQ(intact, kept) << resize.from << " to " << resize.to;
        std::memset(resized, 0x3C, resize.to);
        EXPECT_TRUE(checkAndFree({resized, resize.to, 0x3C})) << resize.from << " to " << resize.to;
    }
    // A new size of 0 gives the block back.
    void* first = BaseObjectAllocator::allocate(56);
    EXPECT_EQ(BaseObjectAllocator::resizeBlock(first, 56, 0), nullptr);
    void* again = BaseObjectAllocator::allocate(56);
    EXPECT_EQ(again, first);
    BaseObjectAllocator::deallocate(again, 56);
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

// ---- memory given back -----------------------------------------------------------

TEST(BaseObjectAllocator, ChunksFreedOnAnotherThreadAreGivenBackAndAChunkInUseIsKept)
{
    // Many chunks of a class few objects use. The thread that takes them
    // runs on until the end, with blocks of the class in its cache; another
    // thread frees them, all but one.
    constexpr std::size_t kSize = 450;
    constexpr int kBlocks = 6000;
    const auto before = static_cast<int64_t>(BaseObjectAllocator::chunkBytes());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Block> blocks;
    bool taken = false;
    bool swept = false;
    int brokenOnTaker = -1;
    std::thread taker([&] {
        std::vector<Block> made;
        for (int i = 0; i < kBlocks; ++i)
            made.push_back(makeBlock(kSize, static_cast<unsigned char>(i % 250 + 1)));
        std::unique_lock<std::mutex> lock(mutex);
        blocks = std::move(made);
        taken = true;
        changed.notify_all();
        changed.wait(lock, [&] { return swept; });
        // The blocks of its cache are still its own to hand out.
        std::vector<Block> more;
        for (int i = 0; i < 300; ++i)
            more.push_back(makeBlock(kSize, static_cast<unsigned char>(i % 200 + 3)));
        brokenOnTaker = brokenBlocks(more);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return taken; });
    }
    const auto peak = static_cast<int64_t>(BaseObjectAllocator::chunkBytes());
    const int64_t grown = peak - before;
    EXPECT_GE(grown, kBlocks * classBytesOf(kSize));
    const Block inUse = blocks[kBlocks / 2];
    blocks.erase(blocks.begin() + kBlocks / 2);
    int broken = 0;
    std::thread([&] { broken = brokenBlocks(blocks); }).join();
    EXPECT_EQ(broken, 0);

    // Freed blocks wait in the depot a whole period before they go back.
    BaseObjectAllocator::returnIdleMemory();
    BaseObjectAllocator::returnIdleMemory();
    const int64_t givenBack = peak - static_cast<int64_t>(BaseObjectAllocator::chunkBytes());
    // All but the chunk in use, the one kept and those of the taker's cache.
    EXPECT_GE(givenBack, grown * 8 / 10);
    EXPECT_TRUE(checkAndFree(inUse));
    {
        std::lock_guard<std::mutex> lock(mutex);
        swept = true;
        changed.notify_all();
    }
    taker.join();
    EXPECT_EQ(brokenOnTaker, 0);
}

TEST(BaseObjectAllocator, AChildOfForkAllocatesWhateverOtherThreadsWereDoing)
{
    // Another thread trades with the depot all along, so that forks fall
    // while it holds the depot's mutex.
    std::atomic<bool> stop {false};
    std::thread trader([&stop] {
        while (!stop) {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; ++i)
                blocks.push_back(BaseObjectAllocator::allocate(24));
            for (void* block : blocks)
                BaseObjectAllocator::deallocate(block, 24);
            BaseObjectAllocator::returnIdleMemory();
        }
    });
    const int failed = failedForkedChildren(20, [] {
        std::vector<Block> blocks;
        for (int i = 0; i < 3000; ++i)
            blocks.push_back(makeBlock(24, static_cast<unsigned char>(i % 250 + 1)));
        return brokenBlocks(blocks) == 0;
    });
    stop = true;
    trader.join();
    EXPECT_EQ(failed, 0);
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

// ---- the checks of builds with assertions and of the sanitizer builds ------------

// A child runs as a fresh run of this executable: other tests leave threads
// behind.
class BaseObjectAllocatorChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        style_ = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

private:
    std::string style_;
};

// Ways of giving a block back as of `size` bytes.
void deallocateAt(void* block, std::size_t size)
{
    BaseObjectAllocator::deallocate(block, size);
}
void shrinkByOne(void* block, std::size_t size)
{
    BaseObjectAllocator::reallocate(block, size, size - 1);
}
void growBy200(void* block, std::size_t size)
{
    BaseObjectAllocator::reallocate(block, size, size + 200);
}

TEST_F(BaseObjectAllocatorChecks, ABlockGivenBackWithAnotherSizeAborts)
{
    if (!BaseObjectAllocator::kChecksSizes)
        GTEST_SKIP() << "sizes are checked in builds with assertions and under the sanitizers";
    struct Mismatch {
        std::size_t taken;
        std::size_t given;
        void (*giveBack)(void*, std::size_t);
    };
    const Mismatch mismatches[] = {
        {36, 40, deallocateAt},    // the same class
        {40, 48, deallocateAt},    // the next class
        {100, 600, deallocateAt},  // a class's, given back to the C library
        {600, 100, deallocateAt},  // the C library's, given back to a class
        {1000, 2000, deallocateAt},
        {36, 40, shrinkByOne},  // resized within its class
        {40, 48, growBy200},    // moved to another class
        {1000, 2000, growBy200},
    };
    for (const Mismatch& mismatch : mismatches) {
        std::string message = "a block of " + std::to_string(mismatch.taken) + " bytes given back as " +
                              std::to_string(mismatch.given) + " bytes";
        EXPECT_DEATH(mismatch.giveBack(BaseObjectAllocator::allocate(mismatch.taken), mismatch.given), message);
    }
}

// An object that never records the tail it was made with.
class ObjectForgettingItsTail : public BaseObject {};

TEST_F(BaseObjectAllocatorChecks, AnObjectGivingBackLessThanItsBlockAborts)
{
    if (!BaseObjectAllocator::kChecksSizes)
        GTEST_SKIP() << "sizes are checked in builds with assertions and under the sanitizers";
    std::string message = "a block of " + std::to_string(sizeof(ObjectForgettingItsTail) + 64) +
                          " bytes given back as " + std::to_string(sizeof(ObjectForgettingItsTail)) + " bytes";
    EXPECT_DEATH(BaseObject::release(new (BaseObject::Tail {64}) ObjectForgettingItsTail()), message);
}

TEST_F(BaseObjectAllocatorChecks, ABlockGivenBackTwiceAborts)
{
    if (!BaseObjectAllocator::kChecksSizes)
        GTEST_SKIP() << "sizes are checked in builds with assertions and under the sanitizers";
    struct Twice {
        const char* name;
        void (*run)();
    };
    const Twice cases[] = {
        {"sized", [] {
             void* block = BaseObjectAllocator::allocate(40);
             BaseObjectAllocator::deallocate(block, 40);
             BaseObjectAllocator::deallocate(block, 40);
         }},
        {"unsized", [] {
             void* block = BaseObjectAllocator::allocate(40);
             BaseObjectAllocator::deallocate(block, 40);
             BaseObjectAllocator::deallocateUnsized(block);
         }},
    };
    for (const Twice& twice : cases)
        EXPECT_DEATH(twice.run(), "a block given back is not in use") << twice.name;
}

TEST_F(BaseObjectAllocatorChecks, TouchingAFreeBlockOrPastTheSizeIsReported)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "free blocks are poisoned under AddressSanitizer only";
    struct Touch {
        const char* name;
        void (*run)();
        // The checker names a byte of a wholly poisoned 8-byte unit a use
        // after poison, one past the bytes still addressable in a unit an
        // overflow.
        const char* report;
    };
    const Touch touches[] = {
        {"an object after its last release",
         [] {
             auto* object = new CountedObject();
             BaseObject::release(object);
             volatile int32_t count = object->retainCount();
             static_cast<void>(count);
         },
         "use-after-poison"},
        {"a block after it was given back",
         [] {
             auto* bytes = static_cast<volatile unsigned char*>(BaseObjectAllocator::allocate(40));
             BaseObjectAllocator::deallocate(const_cast<unsigned char*>(bytes), 40);
             bytes[3] = 1;
         },
         "use-after-poison"},
        {"the size kept before the block",
         [] {
             auto* bytes = static_cast<volatile unsigned char*>(BaseObjectAllocator::allocate(36));
             bytes[-1] = 1;
         },
         "use-after-poison"},
        {"past the size asked for, inside the block's class",
         [] {
             auto* bytes = static_cast<volatile unsigned char*>(BaseObjectAllocator::allocate(36));
             bytes[37] = 1;
         },
         "heap-buffer-overflow"},
        {"past a size made smaller within the block's class",
         [] {
             auto* bytes = static_cast<volatile unsigned char*>(BaseObjectAllocator::allocate(40));
             bytes = static_cast<volatile unsigned char*>(
                 BaseObjectAllocator::reallocate(const_cast<unsigned char*>(bytes), 40, 34));
             bytes[36] = 1;
         },
         "heap-buffer-overflow"},
    };
    for (const Touch& touch : touches)
        EXPECT_DEATH(touch.run(), std::string("AddressSanitizer: ") + touch.report) << touch.name;
}

#ifdef ALLOCATOR_TEST_ASAN
// Makes a few objects and drops them; kept out of line so that no address
// of theirs stays in the caller's frame. They are few so that any place the
// allocator still held their addresses would hide them all.
[[gnu::noinline]] void dropObjects()
{
    for (int i = 0; i < 3; ++i)
        new CountedObject();
}
#endif

TEST_F(BaseObjectAllocatorChecks, ALeakedObjectIsFoundByTheLeakChecker)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "the leak checker comes with AddressSanitizer";
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::strstr(options, "detect_leaks=0"))
        GTEST_SKIP() << "leak detection is off in ASAN_OPTIONS";
    // The free blocks the allocator holds are no leak; the dropped objects,
    // made from those blocks, are.
    EXPECT_EXIT(
        {
            bool cleanBefore = true;
            bool foundAfter = false;
#ifdef ALLOCATOR_TEST_ASAN
            {
                std::vector<CountedObject*> made;
                for (int i = 0; i < 300; ++i)
                    made.push_back(new CountedObject());
                for (CountedObject* object : made)
                    BaseObject::release(object);
            }
            cleanBefore = __lsan_do_recoverable_leak_check() == 0;
            dropObjects();
            foundAfter = __lsan_do_recoverable_leak_check() != 0;
#endif
            std::_Exit(cleanBefore && foundAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Direct leak of");
}

}  // namespace
