#include "platform/foundation/ObjectPool.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kClasses = ObjectPool::kLargestBlock / ObjectPool::kGranule;
// Blocks moved at once between a thread and the depot.
constexpr std::size_t kBatch = ObjectPool::kCachedBlocks / 2;

std::size_t classOf(std::size_t size)
{
    return size == 0 ? 0 : (size - 1) / ObjectPool::kGranule;
}

std::size_t blockBytes(std::size_t sizeClass)
{
    return (sizeClass + 1) * ObjectPool::kGranule;
}

struct FreeBlock {
    FreeBlock* next;
};

// A stack of free blocks, linked through their first bytes.
struct BlockList {
    FreeBlock* head = nullptr;
    std::size_t count = 0;

    void push(void* block)
    {
        auto* free = static_cast<FreeBlock*>(block);
        free->next = head;
        head = free;
        ++count;
    }
    void* pop()
    {
        FreeBlock* block = head;
        head = block->next;
        --count;
        return block;
    }
    // Takes the first `most` blocks (all when fewer) off as a list of their own.
    BlockList cut(std::size_t most)
    {
        BlockList taken;
        if (!head || most == 0)
            return taken;
        FreeBlock* last = head;
        std::size_t moved = 1;
        for (; moved < most && last->next; ++moved)
            last = last->next;
        taken.head = head;
        taken.count = moved;
        head = last->next;
        last->next = nullptr;
        count -= moved;
        return taken;
    }
};

enum class CacheState : unsigned char { Unused, Live, Gone };

struct ClassCache {
    BlockList free;
    char* slab = nullptr;  // the part of the current slab not cut yet
    char* slabEnd = nullptr;
};

// Constant-initialised and trivially destructible, so that blocks may still
// be given back from any destructor that runs while the thread ends.
struct ThreadCache {
    ClassCache classes[kClasses];
    CacheState state;
};
constinit thread_local ThreadCache threadCache {};

struct DepotClass {
    // Lists are handed over and taken back whole: counting blocks out of a
    // list would walk blocks long unused, a cache miss each.
    std::vector<BlockList> lists;
    // The number of lists, read without the lock to pass an empty depot by.
    std::atomic<std::size_t> available {0};
};

struct Depot {
    std::mutex mutex;
    DepotClass classes[kClasses];
};

Depot& depot()
{
    // Never destroyed: blocks are given back until the process is gone.
    static Depot* const shared = [] {
        // A child forked while another thread held the lock would wait on
        // it for ever: the lock is taken across the fork instead.
        pthread_atfork([] { depot().mutex.lock(); }, [] { depot().mutex.unlock(); },
                       [] { depot().mutex.unlock(); });
        return new Depot;
    }();
    return *shared;
}

// Under the depot's lock.
void store(DepotClass& common, BlockList list)
{
    if (!list.head)
        return;
    common.lists.push_back(list);
    common.available.store(common.lists.size(), std::memory_order_relaxed);
}

char* newSlab()
{
    void* slab = std::malloc(ObjectPool::kSlabBytes);
    if (!slab)
        throw std::bad_alloc();
    return static_cast<char*>(slab);
}

// What is left of a slab, as free blocks of the class.
BlockList cutRest(ClassCache& own, std::size_t sizeClass)
{
    BlockList rest;
    const std::size_t bytes = blockBytes(sizeClass);
    for (; own.slab && static_cast<std::size_t>(own.slabEnd - own.slab) >= bytes; own.slab += bytes)
        rest.push(own.slab);
    own.slab = own.slabEnd = nullptr;
    return rest;
}

// At thread exit (a key destructor, so after the thread's C++ thread_local
// destructors, which may still give blocks back): everything the thread
// keeps goes to the depot.
void flushAtExit(void*)
{
    ThreadCache& cache = threadCache;
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    for (std::size_t c = 0; c < kClasses; ++c) {
        ClassCache& own = cache.classes[c];
        store(shared.classes[c], std::exchange(own.free, {}));
        store(shared.classes[c], cutRest(own, c));
    }
    cache.state = CacheState::Gone;
}

void registerThread(ThreadCache& cache)
{
    static const pthread_key_t key = [] {
        pthread_key_t made {};
        if (pthread_key_create(&made, flushAtExit) != 0)
            std::abort();
        return made;
    }();
    // Any value but null makes the destructor run.
    pthread_setspecific(key, &cache);
    cache.state = CacheState::Live;
}

// For a thread whose cache is gone: single blocks straight from the depot.
void* takeFromDepot(std::size_t sizeClass)
{
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    DepotClass& common = shared.classes[sizeClass];
    if (common.lists.empty()) {
        ClassCache slab;
        slab.slab = newSlab();
        slab.slabEnd = slab.slab + ObjectPool::kSlabBytes;
        store(common, cutRest(slab, sizeClass));
    }
    BlockList& top = common.lists.back();
    void* block = top.pop();
    if (!top.head) {
        common.lists.pop_back();
        common.available.store(common.lists.size(), std::memory_order_relaxed);
    }
    return block;
}

void giveToDepot(void* block, std::size_t sizeClass)
{
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    DepotClass& common = shared.classes[sizeClass];
    if (!common.lists.empty() && common.lists.back().count < kBatch) {
        common.lists.back().push(block);
        return;
    }
    BlockList single;
    single.push(block);
    store(common, single);
}

// The thread's list of the class is empty: blocks others gave back first,
// then the thread's slab, then a new slab.
void* refill(ThreadCache& cache, std::size_t sizeClass)
{
    if (cache.state == CacheState::Unused)
        registerThread(cache);
    if (cache.state == CacheState::Gone)
        return takeFromDepot(sizeClass);
    ClassCache& own = cache.classes[sizeClass];
    DepotClass& common = depot().classes[sizeClass];
    if (common.available.load(std::memory_order_relaxed) > 0) {
        std::lock_guard lock(depot().mutex);
        if (!common.lists.empty()) {
            own.free = common.lists.back();
            common.lists.pop_back();
            common.available.store(common.lists.size(), std::memory_order_relaxed);
            return own.free.pop();
        }
    }
    const std::size_t bytes = blockBytes(sizeClass);
    if (static_cast<std::size_t>(own.slabEnd - own.slab) < bytes) {
        // What is left of the old slab is smaller than one block.
        own.slab = newSlab();
        own.slabEnd = own.slab + ObjectPool::kSlabBytes;
    }
    void* block = own.slab;
    own.slab += bytes;
    return block;
}

// The thread's list of the class grew past kCachedBlocks: a batch of the
// blocks given back last (still in the cache) goes to the depot.
void spill(BlockList& own, std::size_t sizeClass)
{
    BlockList batch = own.cut(kBatch);
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    store(shared.classes[sizeClass], batch);
}

}  // namespace

void* ObjectPool::allocate(std::size_t size)
{
    if (!kPooled || size > kLargestBlock)
        return ::operator new(size);
    const std::size_t sizeClass = classOf(size);
    ThreadCache& cache = threadCache;
    BlockList& own = cache.classes[sizeClass].free;
    if (own.head) {
        void* block = own.pop();
        // Blocks given back long ago have left the cache, and each one holds
        // the way to the next: the next is fetched while this one is used.
        __builtin_prefetch(own.head, 1);
        return block;
    }
    return refill(cache, sizeClass);
}

void ObjectPool::deallocate(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (!kPooled || size > kLargestBlock) {
        ::operator delete(block, size);
        return;
    }
    const std::size_t sizeClass = classOf(size);
    ThreadCache& cache = threadCache;
    if (cache.state == CacheState::Unused)
        registerThread(cache);
    if (cache.state == CacheState::Gone) {
        giveToDepot(block, sizeClass);
        return;
    }
    BlockList& own = cache.classes[sizeClass].free;
    own.push(block);
    if (own.count > kCachedBlocks)
        spill(own, sizeClass);
}

std::size_t ObjectPool::depotBlocks(std::size_t size)
{
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    std::size_t blocks = 0;
    for (const BlockList& list : shared.classes[classOf(size)].lists)
        blocks += list.count;
    return blocks;
}
