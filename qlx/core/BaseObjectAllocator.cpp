#include "qlx/core/BaseObjectAllocator.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kClassCount = BaseObjectAllocator::kLargestBlock / BaseObjectAllocator::kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Blocks moved between a thread's cache and the depot at a time.
constexpr uint32_t kBatchBlocks = 64;

std::size_t classIndex(std::size_t size)
{
    return size ? (size - 1) / BaseObjectAllocator::kGranule : 0;
}

std::size_t classBytes(std::size_t index)
{
    return (index + 1) * BaseObjectAllocator::kGranule;
}

void* checkedResize(void* block, std::size_t size)
{
    void* resized = std::realloc(block, size);
    if (!resized)
        throw std::bad_alloc();
    return resized;
}

struct FreeBlock {
    FreeBlock* next;
};

struct Batch {
    FreeBlock* head;
    uint32_t count;
};

// One size class of a thread: the list in use, and one full batch kept back
// so that a thread alternating frees and allocations around a batch boundary
// does not go to the depot each time.
struct ClassCache {
    FreeBlock* current;
    uint32_t currentCount;
    FreeBlock* spare;
};

enum class CacheState : uint8_t { Unregistered, Live, Gone };

struct ThreadCache {
    ClassCache classes[kClassCount];
    // Net bytes this thread took (blocks it frees count against it, also
    // those another thread took). Written by the owner only, read by
    // bytesInUse on any thread.
    std::atomic<int64_t> bytes;
    ThreadCache* previous;
    ThreadCache* next;
    CacheState state;

    void addBytes(int64_t delta) { bytes.store(bytes.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed); }
};

// Constant-initialised and trivially destructible: usable from any
// destructor at thread or process exit.
thread_local ThreadCache threadCache;

struct ClassDepot {
    std::vector<Batch> batches;
    char* carve = nullptr;
    char* carveEnd = nullptr;
    std::vector<char*> chunks;
};

struct Depot {
    std::mutex mutex;
    ClassDepot classes[kClassCount];
    std::atomic<uint64_t> chunkBytes {0};
    // Net bytes of threads whose caches are gone, and of blocks traded
    // without a cache.
    int64_t retiredBytes = 0;
    ThreadCache* caches = nullptr;
    pthread_key_t cacheKey;
    bool hasCacheKey = false;

    // A batch of free blocks of the class (the caller holds the mutex): a
    // stored one, else carved from the class's chunk.
    Batch takeBatch(std::size_t index, uint32_t wanted)
    {
        ClassDepot& depot = classes[index];
        if (!depot.batches.empty() && wanted == kBatchBlocks) {
            Batch batch = depot.batches.back();
            depot.batches.pop_back();
            return batch;
        }
        if (!depot.batches.empty()) {
            // One block for a thread without a cache.
            Batch& batch = depot.batches.back();
            FreeBlock* block = batch.head;
            batch.head = block->next;
            if (--batch.count == 0)
                depot.batches.pop_back();
            block->next = nullptr;
            return {block, 1};
        }
        std::size_t size = classBytes(index);
        if (static_cast<std::size_t>(depot.carveEnd - depot.carve) < size) {
            depot.carve = static_cast<char*>(checkedResize(nullptr, kChunkBytes));
            depot.carveEnd = depot.carve + kChunkBytes;
            depot.chunks.push_back(depot.carve);
            chunkBytes.fetch_add(kChunkBytes, std::memory_order_relaxed);
        }
        Batch batch {nullptr, 0};
        while (batch.count < wanted && static_cast<std::size_t>(depot.carveEnd - depot.carve) >= size) {
            auto* block = reinterpret_cast<FreeBlock*>(depot.carveEnd - size);
            depot.carveEnd -= size;
            block->next = batch.head;
            batch.head = block;
            ++batch.count;
        }
        return batch;
    }

    void storeBatch(std::size_t index, Batch batch)
    {
        if (batch.count)
            classes[index].batches.push_back(batch);
    }
};

Depot& depot()
{
    // Never destroyed: blocks are freed until the very end of the process.
    static Depot* shared = new Depot();
    return *shared;
}

// At thread exit (a key destructor, so after the thread's C++ thread_local
// destructors, which may still free blocks): the cache's blocks go to the
// depot and later frees of the thread go there directly.
void retireCache(void* pointer)
{
    auto* cache = static_cast<ThreadCache*>(pointer);
    Depot& shared = depot();
    std::lock_guard<std::mutex> guard(shared.mutex);
    for (std::size_t index = 0; index < kClassCount; ++index) {
        ClassCache& classCache = cache->classes[index];
        shared.storeBatch(index, {classCache.current, classCache.currentCount});
        if (classCache.spare)
            shared.storeBatch(index, {classCache.spare, kBatchBlocks});
        classCache = {};
    }
    if (cache->previous)
        cache->previous->next = cache->next;
    else
        shared.caches = cache->next;
    if (cache->next)
        cache->next->previous = cache->previous;
    shared.retiredBytes += cache->bytes.load(std::memory_order_relaxed);
    cache->bytes.store(0, std::memory_order_relaxed);
    cache->state = CacheState::Gone;
}

// The thread's first use. A thread that first allocates while its key
// destructors run is registered all the same: the key's destructors are
// called again as long as values are set.
void registerCache(ThreadCache& cache)
{
    Depot& shared = depot();
    std::lock_guard<std::mutex> guard(shared.mutex);
    if (!shared.hasCacheKey) {
        if (pthread_key_create(&shared.cacheKey, retireCache) != 0) {
            std::fputs("BaseObjectAllocator: pthread_key_create failed, blocks go to the depot one by one\n", stderr);
            cache.state = CacheState::Gone;
            return;
        }
        shared.hasCacheKey = true;
    }
    if (pthread_setspecific(shared.cacheKey, &cache) != 0) {
        cache.state = CacheState::Gone;
        return;
    }
    cache.next = shared.caches;
    if (shared.caches)
        shared.caches->previous = &cache;
    shared.caches = &cache;
    cache.state = CacheState::Live;
}

[[gnu::noinline]] void* allocateSlow(std::size_t index)
{
    ThreadCache& cache = threadCache;
    if (cache.state == CacheState::Unregistered)
        registerCache(cache);
    Depot& shared = depot();
    std::size_t size = classBytes(index);
    if (cache.state == CacheState::Gone) {
        std::lock_guard<std::mutex> guard(shared.mutex);
        Batch batch = shared.takeBatch(index, 1);
        shared.retiredBytes += static_cast<int64_t>(size);
        return batch.head;
    }
    ClassCache& classCache = cache.classes[index];
    if (classCache.spare) {
        classCache.current = classCache.spare;
        classCache.currentCount = kBatchBlocks;
        classCache.spare = nullptr;
    } else {
        std::lock_guard<std::mutex> guard(shared.mutex);
        Batch batch = shared.takeBatch(index, kBatchBlocks);
        classCache.current = batch.head;
        classCache.currentCount = batch.count;
    }
    FreeBlock* block = classCache.current;
    classCache.current = block->next;
    --classCache.currentCount;
    cache.addBytes(static_cast<int64_t>(size));
    return block;
}

[[gnu::noinline]] void deallocateSlow(void* block, std::size_t index)
{
    ThreadCache& cache = threadCache;
    if (cache.state == CacheState::Unregistered)
        registerCache(cache);
    Depot& shared = depot();
    std::size_t size = classBytes(index);
    auto* freeBlock = static_cast<FreeBlock*>(block);
    if (cache.state == CacheState::Gone) {
        std::lock_guard<std::mutex> guard(shared.mutex);
        freeBlock->next = nullptr;
        shared.storeBatch(index, {freeBlock, 1});
        shared.retiredBytes -= static_cast<int64_t>(size);
        return;
    }
    ClassCache& classCache = cache.classes[index];
    if (classCache.currentCount >= kBatchBlocks) {
        // The full list becomes the spare; an older spare goes to the depot.
        if (classCache.spare) {
            std::lock_guard<std::mutex> guard(shared.mutex);
            shared.storeBatch(index, {classCache.spare, kBatchBlocks});
        }
        classCache.spare = classCache.current;
        classCache.current = nullptr;
        classCache.currentCount = 0;
    }
    freeBlock->next = classCache.current;
    classCache.current = freeBlock;
    ++classCache.currentCount;
    cache.addBytes(-static_cast<int64_t>(size));
}

}  // namespace

void* BaseObjectAllocator::allocate(std::size_t size)
{
    if (size > kLargestBlock)
        return checkedResize(nullptr, size);
    std::size_t index = classIndex(size);
    ThreadCache& cache = threadCache;
    ClassCache& classCache = cache.classes[index];
    if (FreeBlock* block = classCache.current) {
        classCache.current = block->next;
        // Freed blocks are scattered: fetch the next one's line while the
        // caller fills this one.
        __builtin_prefetch(classCache.current, 1);
        --classCache.currentCount;
        cache.addBytes(static_cast<int64_t>(classBytes(index)));
        return block;
    }
    return allocateSlow(index);
}

void BaseObjectAllocator::deallocate(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size > kLargestBlock) {
        std::free(block);
        return;
    }
    std::size_t index = classIndex(size);
    ThreadCache& cache = threadCache;
    ClassCache& classCache = cache.classes[index];
    if (cache.state == CacheState::Live && classCache.currentCount < kBatchBlocks) {
        auto* freeBlock = static_cast<FreeBlock*>(block);
        freeBlock->next = classCache.current;
        classCache.current = freeBlock;
        ++classCache.currentCount;
        cache.addBytes(-static_cast<int64_t>(classBytes(index)));
        return;
    }
    deallocateSlow(block, index);
}

void BaseObjectAllocator::deallocateUnsized(void* block) noexcept
{
    if (!block)
        return;
    std::size_t size = 0;
    {
        Depot& shared = depot();
        std::lock_guard<std::mutex> guard(shared.mutex);
        auto* byte = static_cast<char*>(block);
        for (std::size_t index = 0; index < kClassCount && !size; ++index) {
            for (char* chunk : shared.classes[index].chunks) {
                if (byte >= chunk && byte < chunk + kChunkBytes) {
                    size = classBytes(index);
                    break;
                }
            }
        }
    }
    if (size)
        deallocate(block, size);
    else
        std::free(block);
}

void* BaseObjectAllocator::reallocate(void* block, std::size_t oldSize, std::size_t newSize)
{
    if (!block)
        return allocate(newSize);
    if (oldSize > kLargestBlock && newSize > kLargestBlock)
        return checkedResize(block, newSize);
    if (oldSize <= kLargestBlock && newSize <= kLargestBlock && classIndex(oldSize) == classIndex(newSize))
        return block;
    void* resized = allocate(newSize);
    std::memcpy(resized, block, std::min(oldSize, newSize));
    deallocate(block, oldSize);
    return resized;
}

void* BaseObjectAllocator::resizeBlock(void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        if (kServesObjects)
            deallocate(block, oldSize);
        else
            std::free(block);
        return nullptr;
    }
    return kServesObjects ? reallocate(block, oldSize, newSize) : checkedResize(block, newSize);
}

int64_t BaseObjectAllocator::bytesInUse()
{
    Depot& shared = depot();
    std::lock_guard<std::mutex> guard(shared.mutex);
    int64_t total = shared.retiredBytes;
    for (ThreadCache* cache = shared.caches; cache; cache = cache->next)
        total += cache->bytes.load(std::memory_order_relaxed);
    return total;
}

uint64_t BaseObjectAllocator::chunkBytes()
{
    return depot().chunkBytes.load(std::memory_order_relaxed);
}
