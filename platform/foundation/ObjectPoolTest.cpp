#include "platform/foundation/ObjectPool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

namespace {

TEST(ObjectPoolTest, BlocksOfEverySizeAreAlignedApartAndKeepTheirBytes)
{
    struct Block {
        unsigned char* bytes;
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round)
        for (std::size_t size = 1; size <= ObjectPool::kLargestBlock + 40; size += 7)
            blocks.push_back({static_cast<unsigned char*>(ObjectPool::allocate(size)), size});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].bytes) % ObjectPool::kGranule, 0u) << blocks[i].size;
        std::memset(blocks[i].bytes, static_cast<int>(i & 0xff), blocks[i].size);
    }
    // A block that overlapped another would have lost some of its bytes.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(blocks[i].bytes[b], static_cast<unsigned char>(i & 0xff)) << "block " << i << " byte " << b;
    for (const Block& block : blocks)
        ObjectPool::deallocate(block.bytes, block.size);
}

TEST(ObjectPoolTest, ABlockGivenBackServesTheNextRequestOfItsClass)
{
    if (!ObjectPool::kPooled)
        GTEST_SKIP() << "under the sanitizers every block is the C library's";
    void* first = ObjectPool::allocate(40);
    ObjectPool::deallocate(first, 40);
    void* sameClass = ObjectPool::allocate(48);
    EXPECT_EQ(sameClass, first);
    void* otherClass = ObjectPool::allocate(49);
    EXPECT_NE(otherClass, first);
    ObjectPool::deallocate(otherClass, 49);
    ObjectPool::deallocate(sameClass, 48);
}

TEST(ObjectPoolTest, BlocksGivenBackOnAnEndedThreadServeOtherThreads)
{
    if (!ObjectPool::kPooled)
        GTEST_SKIP() << "under the sanitizers every block is the C library's";
    // Made here, given back on a thread that then ends: more than one
    // thread's list keeps, so some reach the depot on the way, the rest when
    // the thread's lists go there at its end.
    constexpr std::size_t kSize = ObjectPool::kLargestBlock;
    constexpr std::size_t kCount = 3 * ObjectPool::kCachedBlocks;
    std::vector<void*> blocks(kCount);
    for (void*& block : blocks)
        block = ObjectPool::allocate(kSize);
    const std::size_t before = ObjectPool::depotBlocks(kSize);
    std::thread([&] {
        for (void* block : blocks)
            ObjectPool::deallocate(block, kSize);
    }).join();
    EXPECT_EQ(ObjectPool::depotBlocks(kSize), before + kCount);

    // Another thread takes them back before it cuts anything new.
    std::vector<void*> taken(kCount);
    std::thread([&] {
        for (void*& block : taken)
            block = ObjectPool::allocate(kSize);
    }).join();
    EXPECT_LE(ObjectPool::depotBlocks(kSize), before);
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    std::size_t reused = 0;
    for (void* block : taken)
        reused += std::binary_search(sorted.begin(), sorted.end(), block) ? 1 : 0;
    EXPECT_EQ(reused, kCount);
    for (void* block : taken)
        ObjectPool::deallocate(block, kSize);
}

class Counted : public NSObject {
public:
    explicit Counted(std::atomic<int>& live, bool fail = false) : live_(live)
    {
        if (fail)
            throw std::runtime_error("refused");
        ++live_;
    }
    ~Counted() override { --live_; }

private:
    std::atomic<int>& live_;
};

class Large : public Counted {
public:
    using Counted::Counted;
    unsigned char bytes[2 * ObjectPool::kLargestBlock] = {};
};

class alignas(64) Aligned : public Counted {
public:
    using Counted::Counted;
};

TEST(ObjectPoolTest, ObjectsOfEveryShapeComeAndGo)
{
    std::atomic<int> live = 0;
    {
        Ref<Counted> small = makeRef<Counted>(live);
        Ref<Large> large = makeRef<Large>(live);
        large->bytes[sizeof large->bytes - 1] = 7;
        Ref<Aligned> aligned = makeRef<Aligned>(live);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 64, 0u);
        Ref<NSObject> base = large;
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
    // A constructor that throws gives its block back (checked under the
    // address sanitizer, with the size).
    EXPECT_THROW((void)makeRef<Counted>(live, true), std::runtime_error);
    EXPECT_THROW((void)makeRef<Large>(live, true), std::runtime_error);
    EXPECT_EQ(live, 0);
}

// Objects made and let go while a thread ends, after the pool has handed its
// lists on: they go to and come from the depot directly.
std::atomic<int> lateLive = 0;
std::atomic<bool> lateDone = false;
void makeLate(void*)
{
    Ref<Counted> late = makeRef<Counted>(lateLive);
    std::vector<Ref<Counted>> more;
    for (int i = 0; i < 100; ++i)
        more.push_back(makeRef<Counted>(lateLive));
    more.clear();
    late.reset();
    lateDone = true;
}

TEST(ObjectPoolTest, ObjectsMadeWhileAThreadEndsStillComeAndGo)
{
    // The pool's key is older than this one, so at the thread's end the pool
    // hands its lists on before this key's destructor runs.
    lateDone = false;
    std::thread([] {
        Ref<Counted> first = makeRef<Counted>(lateLive);
        first.reset();
        static const pthread_key_t key = [] {
            pthread_key_t made {};
            pthread_key_create(&made, makeLate);
            return made;
        }();
        pthread_setspecific(key, &lateDone);
    }).join();
    EXPECT_TRUE(lateDone);
    EXPECT_EQ(lateLive, 0);
}

}  // namespace
