#include "qlx/core/BaseAutoreleasePool.h"

#include <iterator>

namespace {
// The calling thread's pool stack. A C++ thread-local rather than a key of
// the platform's thread-specific data: the leak checker reads a live
// thread's thread-locals, so the stack of a thread still running at exit is
// not taken for a leak.
thread_local BaseArray* poolStack = nullptr;
}  // namespace

BaseAutoreleasePool::BaseAutoreleasePool() : BaseArray(1)
{
    // The BaseArray part is constructed (its BaseObject part ran the pending
    // test against the previous top pool: a stack address is never pending).
    BaseArray* stack = poolStack;
    if (!stack) {
        stack = new BaseArray(1);
        poolStack = stack;
    }
    stack->addObject(this);  // retained by the stack (count 2)
}

BaseAutoreleasePool::~BaseAutoreleasePool()
{
    BaseArray* stack = poolStack;
    if (stack) {
        uint32_t count = stack->count();
        if (count && stack->objectAtIndex(count - 1) == this) {
            // The usual case: the pool is the top of the stack. Removing it
            // gives back the stack's reference (count 1, this stack object).
            stack->removeLastObject();
        } else {
            // Closed out of order: every object it owns moves, in order, to
            // the pool that now occupies its index (the one opened after it).
            int index = stack->indexOfObjectIdenticalTo(this);
            if (index >= 0) {
                stack->removeObjectAtIndex(static_cast<uint32_t>(index));
                auto* heir = static_cast<BaseAutoreleasePool*>(stack->objectAtIndex(static_cast<uint32_t>(index)));
                if (heir)
                    heir->addObjectsFromArray(this, 0);
            }
        }
        if (stack->count() == 0) {
            poolStack = nullptr;
            BaseObject::release(stack);
        }
    }
    // Release the objects this pool owns, last to first. The pool is off the
    // stack already, so destructors that allocate use the pools below.
    removeAllObjects();
}

BaseAutoreleasePool* BaseAutoreleasePool::poolAtDepth(int depth)
{
    if (depth < 0)
        return nullptr;
    BaseArray* stack = poolStack;
    if (!stack)
        return nullptr;
    uint32_t count = stack->count();
    if (static_cast<uint32_t>(depth) >= count)
        return nullptr;
    return static_cast<BaseAutoreleasePool*>(stack->objectAtIndex(count - 1 - static_cast<uint32_t>(depth)));
}

void BaseAutoreleasePool::notePendingAllocation(const void* address, int hint)
{
    pending_.push_back({address, hint});
}

bool BaseAutoreleasePool::forgetDestroyedObject(const void* address)
{
    // Compared by address only: the object is not there any more.
    int index = indexOfObjectIdenticalTo(static_cast<const BaseObject*>(address));
    if (index < 0)
        return false;
    takeObjectAtIndex(static_cast<uint32_t>(index));
    return true;
}

int BaseAutoreleasePool::takePendingAllocation(const void* address)
{
    // Newest first: an object is usually constructed right after its
    // allocation, and nested allocations finish innermost first.
    for (auto pair = pending_.rbegin(); pair != pending_.rend(); ++pair) {
        if (pair->address == address) {
            int hint = pair->hint;
            pending_.erase(std::next(pair).base());
            return hint;
        }
    }
    return -1;
}
