// BaseObjectAllocator, the small-block allocator behind the base library's
// objects and their small internal blocks (dictionary tables).
//
// A parsed document is hundreds of thousands of blocks of a few dozen bytes,
// made on one thread and often freed on another. The C library pays for each
// with a header and, on a big teardown, with the consolidation of its free
// lists; here each size class (8-byte steps up to kLargestBlock) is carved
// from 64 KiB chunks without per-block headers, and freed blocks wait in a
// per-thread cache (a stack of addresses per class) that trades whole
// batches with a global depot under one mutex. Chunks are never given back:
// their blocks are reused by the next allocation of the same class on any
// thread.
//
// A block may be freed on any thread, also while that thread's caches are
// being torn down at its exit, or at process exit: a thread whose cache is
// gone trades single blocks with the depot directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class BaseObjectAllocator {
public:
    // Whether objects and their small blocks come from here. Under
    // AddressSanitizer and ThreadSanitizer each keeps a block of its own from
    // the C library, so that the tools still see every one; the allocator's
    // own tests call it directly in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kServesObjects = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr bool kServesObjects = false;
#else
    static constexpr bool kServesObjects = true;
#endif
#else
    static constexpr bool kServesObjects = true;
#endif

    // Blocks are multiples of kGranule bytes, aligned to kGranule.
    static constexpr std::size_t kGranule = 8;
    // Larger requests go to the C library (malloc and free). Up to here
    // fits the table of a dictionary of 16 buckets.
    static constexpr std::size_t kLargestBlock = 512;

    // A block of at least `size` bytes.
    static void* allocate(std::size_t size);
    // Gives back a block of `allocate(size)` with the same size.
    static void deallocate(void* block, std::size_t size) noexcept;
    // A block of `newSize` bytes holding the first bytes of `block` (of
    // `oldSize`; null for none), which is given back unless it is the result.
    static void* reallocate(void* block, std::size_t oldSize, std::size_t newSize);
    // The same when the size is not known (a constructor that threw): the
    // chunks are searched, so this is slow.
    static void deallocateUnsized(void* block) noexcept;

    // allocate and deallocate where kServesObjects, else the global
    // operator new and delete.
    static void* allocateObject(std::size_t size)
    {
        return kServesObjects ? allocate(size) : ::operator new(size);
    }
    static void deallocateObject(void* block, std::size_t size) noexcept
    {
        if (kServesObjects)
            deallocate(block, size);
        else
            ::operator delete(block);
    }
    // The growable blocks of strings and containers: reallocate where
    // kServesObjects, else the C library's realloc; a new size of 0 gives
    // the block back and answers null.
    static void* resizeBlock(void* block, std::size_t oldSize, std::size_t newSize);

    // Bytes handed out by the size classes and not given back yet, all
    // threads together (each block counted at its class's size; the C
    // library's blocks not included).
    static int64_t bytesInUse();
    // Bytes of the chunks taken from the C library so far.
    static uint64_t chunkBytes();
};
