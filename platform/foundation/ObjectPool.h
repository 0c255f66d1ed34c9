// ObjectPool, the blocks platform objects live in.
//
// A list read from a database or a property list is thousands of objects of a
// few dozen bytes, made together and let go together; the C library pays for
// each with the bookkeeping of its bins. Here a block of up to kLargestBlock
// bytes comes from the calling thread's own list of free blocks of its size
// class (kGranule steps), else from a shared depot, else is cut from the
// thread's current slab (kSlabBytes, from the C library). A block let go on
// any thread joins that thread's list; a list grown past kCachedBlocks hands
// a batch to the depot, and a thread's lists and the rest of its slabs go
// there when it ends, for the next thread that needs blocks of that size.
// Slabs are kept for the life of the process.
//
// Under AddressSanitizer and ThreadSanitizer every block is a C library block
// of its own, so that an object used after its last release, leaked, or
// shared without order is still reported.
#pragma once

#include <cstddef>

class ObjectPool {
public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    static constexpr bool kPooled = false;
#else
    static constexpr bool kPooled = true;
#endif
#else
    static constexpr bool kPooled = true;
#endif
    static constexpr std::size_t kGranule = 16;
    // Larger blocks are the C library's.
    static constexpr std::size_t kLargestBlock = 256;
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    static constexpr std::size_t kCachedBlocks = 1024;

    // A block of at least `size` bytes, aligned to kGranule.
    static void* allocate(std::size_t size);
    // Gives back a block of `allocate(size)`, with that same size.
    static void deallocate(void* block, std::size_t size) noexcept;

    // Free blocks of this size's class waiting in the depot (for tests).
    static std::size_t depotBlocks(std::size_t size);
};

// The storage of a container that platform objects hold (a dictionary's
// entries, an array's slots): it comes and goes with them.
template <class T>
struct PoolAllocator {
    static_assert(alignof(T) <= ObjectPool::kGranule, "blocks are aligned to kGranule only");
    using value_type = T;

    PoolAllocator() = default;
    template <class Other>
    PoolAllocator(const PoolAllocator<Other>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(ObjectPool::allocate(count * sizeof(T))); }
    void deallocate(T* storage, std::size_t count) noexcept { ObjectPool::deallocate(storage, count * sizeof(T)); }
    template <class Other>
    bool operator==(const PoolAllocator<Other>&) const noexcept
    {
        return true;
    }
};
