// autorelease pools.
//
// A pool is always an object of automatic lifetime: open one at the start of a
// routine or thread body and let the scope close it.
//     { BaseAutoreleasePool pool; ... new (0) BaseString("x") ... }
// The pools of a thread form a stack kept in thread-local storage: depth 0 is
// the top pool, depth 1 the pool under it. A pool closed out of order moves
// the objects it owns into the pool that then occupies its index.
#pragma once

#include <cstdint>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/ThreadLocalStorage.h"

class BaseAutoreleasePool : public BaseArray {
public:
    // Opens a pool on the calling thread.
    BaseAutoreleasePool();
    // Closes it: the objects it owns are released, last to first (or moved to
    // the pool now at its index when it is closed out of order).
    ~BaseAutoreleasePool() override;

    BaseAutoreleasePool(const BaseAutoreleasePool&) = delete;
    BaseAutoreleasePool& operator=(const BaseAutoreleasePool&) = delete;
    static void* operator new(std::size_t) = delete;
    static void* operator new(std::size_t, int) = delete;

    // The calling thread's pool at a depth (0 = top), null when the thread has
    // fewer pools.
    static BaseAutoreleasePool* poolAtDepth(int depth);
    // The process-wide key of the pool stacks, created on first use.
    static ThreadLocalStorage<BaseArray*>* poolStackKey();

    // Records {address, hint} until the object at the address is constructed.
    // The table grows: allocations nested in constructor arguments are all
    // pending at once, however deep they go.
    void notePendingAllocation(const void* address, int hint);
    // The hint recorded for the address (the pair is forgotten), or -1.
    int takePendingAllocation(const void* address);
    // Drops the pool's last entry for the address without releasing it: the
    // object there was claimed by its BaseObject constructor, then a later
    // constructor threw and it is gone. False when the pool has none.
    bool forgetDestroyedObject(const void* address);

private:
    struct PendingAllocation {
        const void* address;
        int hint;
    };
    std::vector<PendingAllocation> pending_;
};
