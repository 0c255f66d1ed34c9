// BaseObjectAllocator, the small-block allocator behind the base library's
// objects and their small internal blocks (dictionary tables).
//
// A parsed document is hundreds of thousands of blocks of a few dozen bytes,
// made on one thread and often freed on another. The C library pays for each
// with a header and, on a big teardown, with the consolidation of its free
// lists; here each size class (8-byte steps up to kLargestBlock) is carved
// from 64 KiB chunks without per-block headers (ObjectChunkStore), and freed
// blocks wait in a per-thread cache (a stack of addresses per class) that
// trades whole batches with a global depot under one mutex. The blocks the
// depot keeps are reused by the next allocation of the same class on any
// thread.
//
// Memory goes back to the system once unused for a while: a thread of the
// allocator sweeps the depot every second while it keeps anything; what
// stayed there untouched since the previous sweep goes back to its chunks,
// and a chunk none of whose blocks is out any more (in use or in a thread's
// cache) is unmapped, beyond one kept per class. A loop that drops a large
// tree and builds it again takes its blocks back within the period and never
// maps its memory again; a tree dropped for good is given back within two
// periods.
//
// A block may be freed on any thread, also while that thread's caches are
// being torn down at its exit, or at process exit: a thread whose cache is
// gone trades single blocks with the depot directly.
//
// Under AddressSanitizer the free blocks are poisoned, so that touching an
// object after its last release is reported, and each block is a C library
// block of its own rather than a slice of a chunk: the leak checker sees a
// chunk as one block, reachable through the depot, and would never report
// an object leaked inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class BaseObjectAllocator {
public:
    // Blocks are multiples of kGranule bytes, aligned to kGranule.
    static constexpr std::size_t kGranule = 8;
    // Larger requests go to the C library (malloc and free). Up to here
    // fits the table of a dictionary of 16 buckets.
    static constexpr std::size_t kLargestBlock = 512;

    // Whether each block carries the size it was taken with, in kCheckBytes
    // just before it, so that giving it back with another size aborts with
    // both sizes named instead of filing it under the wrong class (and a
    // block given back twice aborts too). On in builds with assertions and
    // under the sanitizers; an optimised build carries nothing.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kChecksSizes = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr bool kChecksSizes = true;
#else
    static constexpr bool kChecksSizes = false;
#endif
#else
    static constexpr bool kChecksSizes = false;
#endif
    static constexpr std::size_t kCheckBytes = kChecksSizes ? kGranule : 0;

    // A block of at least `size` bytes.
    static void* allocate(std::size_t size);
    // Gives back a block of `allocate(size)` with the same size.
    static void deallocate(void* block, std::size_t size) noexcept;
    // A block of `newSize` bytes holding the first bytes of `block` (of
    // `oldSize`; null for none), which is given back unless it is the result.
    static void* reallocate(void* block, std::size_t oldSize, std::size_t newSize);
    // The same when the size is not known (a constructor that threw): the
    // chunks are searched, so this is slow (where sizes are checked, the
    // size kept with the block is taken).
    static void deallocateUnsized(void* block) noexcept;

    // The growable blocks of strings and containers: reallocate; a new size
    // of 0 gives the block back and answers null.
    static void* resizeBlock(void* block, std::size_t oldSize, std::size_t newSize);

    // Bytes handed out by the size classes and not given back yet, all
    // threads together (each block counted at its class's size, its check
    // bytes included; the C library's blocks not included).
    static int64_t bytesInUse();
    // Bytes of the chunks the size classes hold now (mapped and not given
    // back yet; under AddressSanitizer, of the C library blocks held).
    static uint64_t chunkBytes();
    // One sweep of the depot, as the allocator's thread makes every second:
    // blocks kept in the depot since the previous sweep without a use go
    // back to their chunks, and chunks with no block out are unmapped beyond
    // one per class. What has stayed unused across two calls is given back.
    static void returnIdleMemory();
};
