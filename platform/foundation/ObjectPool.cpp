#include "platform/foundation/ObjectPool.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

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
    // Moves the first `most` blocks (all when fewer) on top of `to`.
    void moveTo(BlockList& to, std::size_t most)
    {
        if (!head || most == 0)
            return;
        FreeBlock* last = head;
        std::size_t moved = 1;
        for (; moved < most && last->next; ++moved)
            last = last->next;
        FreeBlock* rest = last->next;
        last->next = to.head;
        to.head = head;
        to.count += moved;
        head = rest;
        count -= moved;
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
    BlockList free;
    // The length of `free`, read without the lock to skip an empty depot.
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

char* newSlab()
{
    void* slab = std::malloc(ObjectPool::kSlabBytes);
    if (!slab)
        throw std::bad_alloc();
    return static_cast<char*>(slab);
}

// Cuts what is left of a slab into free blocks of the class.
void cutRest(ClassCache& own, std::size_t sizeClass, BlockList& into)
{
    const std::size_t bytes = blockBytes(sizeClass);
    for (; own.slab && static_cast<std::size_t>(own.slabEnd - own.slab) >= bytes; own.slab += bytes)
        into.push(own.slab);
    own.slab = own.slabEnd = nullptr;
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
        DepotClass& common = shared.classes[c];
        cache.classes[c].free.moveTo(common.free, cache.classes[c].free.count);
        cutRest(cache.classes[c], c, common.free);
        common.available.store(common.free.count, std::memory_order_relaxed);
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
    if (!common.free.head) {
        ClassCache slab;
        slab.slab = newSlab();
        slab.slabEnd = slab.slab + ObjectPool::kSlabBytes;
        cutRest(slab, sizeClass, common.free);
    }
    void* block = common.free.pop();
    common.available.store(common.free.count, std::memory_order_relaxed);
    return block;
}

void giveToDepot(void* block, std::size_t sizeClass)
{
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    DepotClass& common = shared.classes[sizeClass];
    common.free.push(block);
    common.available.store(common.free.count, std::memory_order_relaxed);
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
        common.free.moveTo(own.free, kBatch);
        common.available.store(common.free.count, std::memory_order_relaxed);
        if (own.free.head)
            return own.free.pop();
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

void spill(BlockList& own, std::size_t sizeClass)
{
    Depot& shared = depot();
    std::lock_guard lock(shared.mutex);
    DepotClass& common = shared.classes[sizeClass];
    own.moveTo(common.free, kBatch);
    common.available.store(common.free.count, std::memory_order_relaxed);
}

}  // namespace

void* ObjectPool::allocate(std::size_t size)
{
    if (!kPooled || size > kLargestBlock)
        return ::operator new(size);
    const std::size_t sizeClass = classOf(size);
    ThreadCache& cache = threadCache;
    BlockList& own = cache.classes[sizeClass].free;
    if (own.head)
        return own.pop();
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
    return shared.classes[classOf(size)].free.count;
}
