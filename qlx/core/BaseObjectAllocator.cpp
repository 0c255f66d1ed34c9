#include "qlx/core/BaseObjectAllocator.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/IdleStack.h"
#include "qlx/core/ObjectChunkStore.h"

#if defined(__SANITIZE_ADDRESS__)
#define QLX_ALLOCATOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLX_ALLOCATOR_ASAN 1
#endif
#endif
#ifdef QLX_ALLOCATOR_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if defined(__SANITIZE_THREAD__)
#define QLX_ALLOCATOR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QLX_ALLOCATOR_TSAN 1
#endif
#endif
#ifdef QLX_ALLOCATOR_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

#ifdef QLX_ALLOCATOR_ASAN
// Each block a C library block of its own, so that the leak checker sees
// every one; free blocks poisoned.
constexpr bool kBlocksOfTheirOwn = true;
void poison(const void* bytes, std::size_t count)
{
    ASAN_POISON_MEMORY_REGION(bytes, count);
}
void unpoison(const void* bytes, std::size_t count)
{
    ASAN_UNPOISON_MEMORY_REGION(bytes, count);
}
#else
constexpr bool kBlocksOfTheirOwn = false;
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
#endif

#ifdef QLX_ALLOCATOR_TSAN
// The race detector learns that memory is gone only from the C library's
// free; a block handed out again would keep the mutexes of its previous
// object (the standard mutexes are never destroyed), and their lock order
// would be taken for the new object's. Mutexes lie on 8-byte boundaries.
void forgetMutexes(const void* block, std::size_t size)
{
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + 7) & ~std::uintptr_t(7);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + size;
    for (std::uintptr_t at = first; at + 8 <= end; at += 8)
        __tsan_mutex_destroy(reinterpret_cast<void*>(at), 0);
}
#else
void forgetMutexes(const void*, std::size_t) {}
#endif

constexpr std::size_t kCheckBytes = BaseObjectAllocator::kCheckBytes;
// The classes hold the check bytes too: every request up to kLargestBlock
// has one.
constexpr std::size_t kClassCount = (BaseObjectAllocator::kLargestBlock + kCheckBytes) / BaseObjectAllocator::kGranule;
// Blocks of a magazine, the unit traded between a thread and the depot.
constexpr uint32_t kMagazineBlocks = 64;
// Wholly free chunks a class keeps after a sweep, so that a class whose
// last blocks come and go does not map and unmap a chunk each time.
constexpr std::size_t kKeptChunks = 1;
// How often the returner sweeps while the depot holds anything: what stayed
// unused in the depot for a whole period goes back. A loop that builds and
// drops a large tree takes its blocks back long before, so it never pays
// for mapping its memory again.
constexpr auto kSweepPeriod = std::chrono::seconds(1);
// Magazines (and, where blocks are the C library's own, blocks) a sweep
// frees go back to the C library, which keeps the pages of its free blocks
// unless told otherwise; past this many bytes, it is told.
constexpr std::size_t kTrimBytes = 256 * 1024;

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

// Where blocks are the C library's own, a slot that no longer holds a free
// block is cleared: the leak checker would take the address left there for a
// reference to the block, handed out since.
void forgetSlots(void** slots, std::size_t count)
{
    if (kBlocksOfTheirOwn)
        std::memset(slots, 0, count * sizeof(void*));
}

// A stack of free blocks of one class. Blocks are kept by address rather
// than linked through themselves, so that taking one reads no block (a list
// pop reads the next link from a block that is usually not cached), and a
// thread trades a whole magazine with the depot by its pointer.
struct Magazine {
    uint32_t count;
    void* blocks[kMagazineBlocks];
};

Magazine* newMagazine()
{
    auto* magazine = static_cast<Magazine*>(checkedResize(nullptr, sizeof(Magazine)));
    magazine->count = 0;
    forgetSlots(magazine->blocks, kMagazineBlocks);
    return magazine;
}

// One size class of a thread: the magazine in use, and a second one (full,
// empty or none) so that a thread alternating frees and allocations around a
// magazine boundary does not go to the depot each time.
struct ClassCache {
    Magazine* current;
    Magazine* spare;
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
constinit thread_local ThreadCache threadCache {};

struct ClassDepot {
    explicit ClassDepot(std::size_t blockBytes) : store(blockBytes) {}

    // Full magazines, the last in first out.
    IdleStack<Magazine*> full;
    // Blocks of partly filled magazines and of threads without a cache.
    IdleStack<void*> loose;
    ObjectChunkStore store;
};

template <std::size_t... Index>
std::array<ClassDepot, kClassCount> makeClasses(std::index_sequence<Index...>)
{
    return {ClassDepot(classBytes(Index))...};
}

// What a sweep gives back, freed once the depot's mutex is released: the
// system's calls take long, and every thread's slow path waits on it.
struct Returned {
    std::vector<void*> chunks;
    std::vector<Magazine*> magazines;
    std::vector<void*> blocks;
};

struct Depot {
    std::mutex mutex;
    std::array<ClassDepot, kClassCount> classes = makeClasses(std::make_index_sequence<kClassCount>());
    IdleStack<Magazine*> empty;
    // Bytes of the chunks held (under AddressSanitizer, of the blocks).
    std::atomic<int64_t> chunkBytes {0};
    // Net bytes of threads whose caches are gone, and of blocks traded
    // without a cache.
    int64_t retiredBytes = 0;
    ThreadCache* caches = nullptr;
    pthread_key_t cacheKey;
    bool hasCacheKey = false;
    // The returner thread, started by the first item the depot keeps; it
    // waits on `work` while `returnerIdle`.
    std::condition_variable work;
    bool returnerStarted = false;
    bool returnerIdle = false;

    // The members below are called with the mutex held.

    Magazine* takeEmpty()
    {
        if (empty.empty())
            return newMagazine();
        return empty.pop();
    }

    // Called when the depot keeps an item: the returner will sweep.
    void noteKept()
    {
        if (returnerIdle) {
            returnerIdle = false;
            work.notify_one();
        } else if (!returnerStarted) {
            startReturner();
        }
    }
    void startReturner();

    void keepEmpty(Magazine* magazine)
    {
        empty.push(magazine);
        noteKept();
    }
    void keepFull(std::size_t index, Magazine* magazine)
    {
        classes[index].full.push(magazine);
        noteKept();
    }
    void keepLoose(std::size_t index, void* const* blocks, std::size_t count)
    {
        classes[index].loose.push(blocks, count);
        noteKept();
    }

    // Whether a later sweep may find anything idle.
    bool keepsItems() const
    {
        if (!empty.empty())
            return true;
        return std::any_of(classes.begin(), classes.end(),
                           [](const ClassDepot& depot) { return !depot.full.empty() || !depot.loose.empty(); });
    }

    // Moves what stayed unused since the last sweep to `returned`: idle
    // blocks go back to their chunks (or, where blocks are the C library's
    // own, to the C library), and chunks with no block out beyond those kept
    // are taken out for unmap.
    void sweep(Returned& returned)
    {
        for (std::size_t index = 0; index < kClassCount; ++index) {
            ClassDepot& depot = classes[index];
            std::size_t blocks = 0;
            for (Magazine* magazine : depot.full.idle()) {
                giveBack(index, magazine->blocks, magazine->count, returned);
                blocks += magazine->count;
                returned.magazines.push_back(magazine);
            }
            depot.full.dropIdle();
            std::span<void*> loose = depot.loose.idle();
            giveBack(index, loose.data(), loose.size(), returned);
            blocks += loose.size();
            depot.loose.dropIdle();
            std::size_t bytes = blocks * classBytes(index);
            if (!kBlocksOfTheirOwn) {
                std::size_t before = returned.chunks.size();
                depot.store.detachFreeChunks(kKeptChunks, returned.chunks);
                bytes = (returned.chunks.size() - before) * ObjectChunkStore::kChunkBytes;
            }
            chunkBytes.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
        }
        for (Magazine* magazine : empty.idle())
            returned.magazines.push_back(magazine);
        empty.dropIdle();
    }

    // Idle blocks of a class go back to their chunks, or, where blocks are
    // the C library's own, to the C library after the sweep.
    void giveBack(std::size_t index, void* const* blocks, std::size_t count, Returned& returned)
    {
        if (kBlocksOfTheirOwn)
            returned.blocks.insert(returned.blocks.end(), blocks, blocks + count);
        else
            classes[index].store.give(blocks, count);
    }

    // Fills the empty `magazine` with free blocks of the class: loose ones,
    // else taken from the class's chunks, to be handed out in address order.
    void fill(std::size_t index, Magazine* magazine)
    {
        ClassDepot& depot = classes[index];
        if (!depot.loose.empty()) {
            auto count = static_cast<uint32_t>(std::min<std::size_t>(kMagazineBlocks, depot.loose.size()));
            void** taken = depot.loose.top(count);
            std::memcpy(magazine->blocks, taken, count * sizeof(void*));
            forgetSlots(taken, count);
            depot.loose.drop(count);
            magazine->count = count;
            return;
        }
        std::size_t size = classBytes(index);
        if (kBlocksOfTheirOwn) {
            // One block at a time, so that a leak report names the call that
            // took the block rather than the one that filled the magazine.
            magazine->blocks[0] = checkedResize(nullptr, size);
            poison(magazine->blocks[0], size);
            magazine->count = 1;
            chunkBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
            return;
        }
        std::size_t chunks = depot.store.chunkCount();
        depot.store.take(magazine->blocks, kMagazineBlocks);
        chunkBytes.fetch_add(static_cast<int64_t>((depot.store.chunkCount() - chunks) * ObjectChunkStore::kChunkBytes),
                             std::memory_order_relaxed);
        // The last block of a magazine is taken first.
        std::reverse(magazine->blocks, magazine->blocks + kMagazineBlocks);
        magazine->count = kMagazineBlocks;
    }

    // A magazine holding blocks of the class for the empty one given (or
    // none).
    Magazine* exchangeEmpty(std::size_t index, Magazine* emptied)
    {
        ClassDepot& depot = classes[index];
        if (!depot.full.empty()) {
            Magazine* full = depot.full.pop();
            if (emptied)
                keepEmpty(emptied);
            return full;
        }
        Magazine* magazine = emptied ? emptied : takeEmpty();
        fill(index, magazine);
        return magazine;
    }

    // Takes a magazine of a retiring thread.
    void store(std::size_t index, Magazine* magazine)
    {
        if (!magazine)
            return;
        if (magazine->count == kMagazineBlocks) {
            keepFull(index, magazine);
            return;
        }
        keepLoose(index, magazine->blocks, magazine->count);
        forgetSlots(magazine->blocks, magazine->count);
        magazine->count = 0;
        keepEmpty(magazine);
    }

    // Single blocks, for a thread whose cache is gone.
    void* takeBlock(std::size_t index)
    {
        IdleStack<void*>& loose = classes[index].loose;
        if (loose.empty()) {
            Magazine* magazine = exchangeEmpty(index, nullptr);
            keepLoose(index, magazine->blocks, magazine->count);
            forgetSlots(magazine->blocks, magazine->count);
            magazine->count = 0;
            keepEmpty(magazine);
        }
        void** slot = loose.top(1);
        void* block = *slot;
        forgetSlots(slot, 1);
        loose.drop(1);
        return block;
    }
    void giveBlock(std::size_t index, void* block) { keepLoose(index, &block, 1); }
};

Depot& depot();

// A child of fork gets the depot with its mutex free, but not the returner
// thread, and starts none (the sanitizers do not allow a thread made after
// fork): a child that does not exec keeps its memory.
void lockForFork()
{
    depot().mutex.lock();
}
void unlockAfterFork()
{
    depot().mutex.unlock();
}
void unlockInForkChild()
{
    Depot& shared = depot();
    shared.returnerStarted = true;
    shared.returnerIdle = false;
    shared.mutex.unlock();
}

Depot& depot()
{
    // Never destroyed: blocks are freed until the very end of the process.
    static Depot* shared = [] {
        auto* made = new Depot();
        pthread_atfork(lockForFork, unlockAfterFork, unlockInForkChild);
        return made;
    }();
    return *shared;
}

// One sweep of the shared depot; the system's calls come after the mutex is
// released.
void sweepDepot()
{
    Depot& shared = depot();
    Returned returned;
    {
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.sweep(returned);
    }
    for (void* chunk : returned.chunks)
        ObjectChunkStore::unmap(chunk);
    std::size_t freed = returned.magazines.size() * sizeof(Magazine);
    for (Magazine* magazine : returned.magazines)
        std::free(magazine);
    for (void* block : returned.blocks) {
        std::size_t bytes = malloc_usable_size(block);
        unpoison(block, bytes);
        freed += bytes;
        std::free(block);
    }
    if (freed >= kTrimBytes)
        malloc_trim(0);
}

// The returner: sweeps once a period while the depot keeps anything, then
// waits for the next item. It lives as long as the depot, that is for the
// whole process.
void runReturner()
{
    pthread_setname_np(pthread_self(), "ObjectReturner");
    Depot& shared = depot();
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
        while (shared.keepsItems()) {
            lock.unlock();
            std::this_thread::sleep_for(kSweepPeriod);
            sweepDepot();
            lock.lock();
        }
        shared.returnerIdle = true;
        shared.work.wait(lock, [&shared] { return !shared.returnerIdle; });
    }
}

void Depot::startReturner()
{
    returnerStarted = true;
    try {
        std::thread(runReturner).detach();
    } catch (const std::exception& error) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.core",
                                  "BaseObjectAllocator: no returner thread, memory is kept: %s", error.what());
    }
}

// At thread exit (a key destructor, so after the thread's C++ thread_local
// destructors, which may still free blocks): the cache's magazines go to
// the depot and later frees of the thread go there directly.
void retireCache(void* pointer)
{
    auto* cache = static_cast<ThreadCache*>(pointer);
    Depot& shared = depot();
    std::lock_guard<std::mutex> guard(shared.mutex);
    for (std::size_t index = 0; index < kClassCount; ++index) {
        ClassCache& classCache = cache->classes[index];
        shared.store(index, classCache.current);
        shared.store(index, classCache.spare);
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
            Diagnostics::report(Diagnostics::Level::error, "qlx.core",
                                "BaseObjectAllocator: pthread_key_create failed, blocks go to the depot one by one");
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

// The spare magazine of a class is always absent, empty or full: a thread
// swaps to it only when the one in use is empty (for an allocation) or full
// (for a free).
// The thread's cache, registered on its first use (its state may be Gone).
ThreadCache& registeredCache()
{
    ThreadCache& cache = threadCache;
    if (cache.state == CacheState::Unregistered)
        registerCache(cache);
    return cache;
}

[[gnu::noinline]] void* allocateSlow(std::size_t index)
{
    ThreadCache& cache = registeredCache();
    Depot& shared = depot();
    const auto size = static_cast<int64_t>(classBytes(index));
    if (cache.state == CacheState::Gone) {
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.retiredBytes += size;
        return shared.takeBlock(index);
    }
    ClassCache& classCache = cache.classes[index];
    if (classCache.spare && classCache.spare->count) {
        std::swap(classCache.current, classCache.spare);
    } else {
        std::lock_guard<std::mutex> guard(shared.mutex);
        classCache.current = shared.exchangeEmpty(index, classCache.current);
    }
    Magazine* magazine = classCache.current;
    cache.addBytes(size);
    void** slot = &magazine->blocks[--magazine->count];
    void* block = *slot;
    forgetSlots(slot, 1);
    return block;
}

[[gnu::noinline]] void deallocateSlow(void* block, std::size_t index)
{
    ThreadCache& cache = registeredCache();
    Depot& shared = depot();
    const auto size = static_cast<int64_t>(classBytes(index));
    if (cache.state == CacheState::Gone) {
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.giveBlock(index, block);
        shared.retiredBytes -= size;
        return;
    }
    ClassCache& classCache = cache.classes[index];
    if (classCache.spare && classCache.spare->count == 0) {
        std::swap(classCache.current, classCache.spare);
    } else {
        // The full spare (if any) goes to the depot, the full magazine in use
        // becomes the spare, and an empty one takes its place.
        std::lock_guard<std::mutex> guard(shared.mutex);
        if (classCache.spare)
            shared.keepFull(index, classCache.spare);
        classCache.spare = classCache.current;
        classCache.current = shared.takeEmpty();
    }
    Magazine* magazine = classCache.current;
    magazine->blocks[magazine->count++] = block;
    cache.addBytes(-size);
}

// The fast paths of the size classes.
inline void* takeFromClass(std::size_t index)
{
    ThreadCache& cache = threadCache;
    Magazine* magazine = cache.classes[index].current;
    if (magazine && magazine->count) {
        uint32_t count = --magazine->count;
        cache.addBytes(static_cast<int64_t>(classBytes(index)));
        void* block = magazine->blocks[count];
        forgetSlots(&magazine->blocks[count], 1);
        return block;
    }
    return allocateSlow(index);
}

inline void giveToClass(void* block, std::size_t index)
{
    ThreadCache& cache = threadCache;
    Magazine* magazine = cache.classes[index].current;
    if (magazine && magazine->count < kMagazineBlocks) {
        magazine->blocks[magazine->count++] = block;
        cache.addBytes(-static_cast<int64_t>(classBytes(index)));
        return;
    }
    deallocateSlow(block, index);
}

// ---- the size kept before each block where sizes are checked -----------------
// The word holds the size of a block in use and kFreeWord, which no request
// can be, once the block is given back. It stays poisoned while the block is
// out: the caller reaches only its own bytes.

constexpr std::size_t kFreeWord = SIZE_MAX;

std::size_t readSizeWord(void* start)
{
    unpoison(start, kCheckBytes);
    std::size_t size;
    std::memcpy(&size, start, sizeof(size));
    poison(start, kCheckBytes);
    return size;
}

void writeSizeWord(void* start, std::size_t size)
{
    unpoison(start, kCheckBytes);
    std::memcpy(start, &size, sizeof(size));
    poison(start, kCheckBytes);
}

// The caller's `size` bytes of the block at `start`.
void* handOut(void* start, std::size_t size)
{
    unpoison(static_cast<char*>(start) + kCheckBytes, size);
    writeSizeWord(start, size);
    return static_cast<char*>(start) + kCheckBytes;
}

// The start of a block handed out, given back as of `size` bytes; aborts
// when it was handed out with another size, or is not out at all. Written
// straight to the standard error: the heap is not to be trusted any more.
void* checkedStart(void* block, std::size_t size)
{
    void* start = static_cast<char*>(block) - kCheckBytes;
    std::size_t kept = readSizeWord(start);
    if (kept == kFreeWord) {
        std::fprintf(stderr,
                     "BaseObjectAllocator: a block given back is not in use (given back twice, or not from this "
                     "allocator)\n");
        std::abort();
    }
    if (kept != size) {
        std::fprintf(stderr, "BaseObjectAllocator: a block of %zu bytes given back as %zu bytes\n", kept, size);
        std::abort();
    }
    return start;
}

// A block of a class given back: marked free and poisoned whole. Where the
// blocks are the C library's own its bytes are cleared too, so that the
// addresses a freed object held do not keep leaked blocks in view of the leak
// checker.
void retire(void* start, std::size_t size, std::size_t index)
{
    if (kBlocksOfTheirOwn)
        std::memset(static_cast<char*>(start) + kCheckBytes, 0, size);
    writeSizeWord(start, kFreeWord);
    poison(start, classBytes(index));
}

}  // namespace

void* BaseObjectAllocator::allocate(std::size_t size)
{
    void* start = size > kLargestBlock ? checkedResize(nullptr, size + kCheckBytes)
                                       : takeFromClass(classIndex(size + kCheckBytes));
    return kChecksSizes ? handOut(start, size) : start;
}

void BaseObjectAllocator::deallocate(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    void* start = kChecksSizes ? checkedStart(block, size) : block;
    if (size > kLargestBlock) {
        std::free(start);
        return;
    }
    std::size_t index = classIndex(size + kCheckBytes);
    if (kChecksSizes)
        retire(start, size, index);
    forgetMutexes(block, size);
    giveToClass(start, index);
}

void BaseObjectAllocator::deallocateUnsized(void* block) noexcept
{
    if (!block)
        return;
    if (kChecksSizes) {
        // A block not in use aborts in deallocate.
        deallocate(block, readSizeWord(static_cast<char*>(block) - kCheckBytes));
        return;
    }
    std::size_t size = 0;
    {
        Depot& shared = depot();
        std::lock_guard<std::mutex> guard(shared.mutex);
        for (std::size_t index = 0; index < kClassCount && !size; ++index) {
            if (shared.classes[index].store.owns(block))
                size = classBytes(index);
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
    const bool bothLarge = oldSize > kLargestBlock && newSize > kLargestBlock;
    const bool sameClass = oldSize <= kLargestBlock && newSize <= kLargestBlock &&
                           classIndex(oldSize + kCheckBytes) == classIndex(newSize + kCheckBytes);
    if (bothLarge || sameClass) {
        if (!kChecksSizes)
            return bothLarge ? checkedResize(block, newSize) : block;
        void* start = checkedStart(block, oldSize);
        if (bothLarge)
            start = checkedResize(start, newSize + kCheckBytes);
        else
            poison(start, classBytes(classIndex(newSize + kCheckBytes)));  // the bytes past a smaller size
        return handOut(start, newSize);
    }
    if (kChecksSizes)
        checkedStart(block, oldSize);  // before bytes past its size are read
    void* resized = allocate(newSize);
    std::memcpy(resized, block, std::min(oldSize, newSize));
    deallocate(block, oldSize);
    return resized;
}

void* BaseObjectAllocator::resizeBlock(void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        deallocate(block, oldSize);
        return nullptr;
    }
    return reallocate(block, oldSize, newSize);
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
    return static_cast<uint64_t>(depot().chunkBytes.load(std::memory_order_relaxed));
}

void BaseObjectAllocator::returnIdleMemory()
{
    sweepDepot();
}
