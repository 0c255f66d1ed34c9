#include "qlx/core/BaseAutoreleasePool.h"

#include <atomic>
#include <iterator>

namespace {
// Set once the key exists, so that threads that never opened a pool pay one
// atomic load per allocation and construction.
std::atomic<ThreadLocalStorage<BaseArray*>*> poolStackKeyPointer {nullptr};

BaseArray* currentPoolStack()
{
    ThreadLocalStorage<BaseArray*>* key = poolStackKeyPointer.load(std::memory_order_acquire);
    return key ? key->get() : nullptr;
}
}  // namespace

ThreadLocalStorage<BaseArray*>* BaseAutoreleasePool::poolStackKey()
{
    // Created exactly once per process, even when several threads open their
    // first pools at the same time; never destroyed (other threads may still
    // be closing pools while the process exits).
    static ThreadLocalStorage<BaseArray*>* key = [] {
        auto* created = new ThreadLocalStorage<BaseArray*>(nullptr);
        poolStackKeyPointer.store(created, std::memory_order_release);
        return created;
    }();
    return key;
}

BaseAutoreleasePool::BaseAutoreleasePool() : BaseArray(1)
{
    // The BaseArray part is constructed (its BaseObject part ran the pending
    // test against the previous top pool: a stack address is never pending).
    ThreadLocalStorage<BaseArray*>* key = poolStackKey();
    BaseArray* stack = key->get();
    if (!stack) {
        stack = new BaseArray(1);
        key->set(stack);
    }
    stack->addObject(this);  // retained by the stack (count 2)
}

BaseAutoreleasePool::~BaseAutoreleasePool()
{
    ThreadLocalStorage<BaseArray*>* key = poolStackKey();
    BaseArray* stack = key->get();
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
            key->set(nullptr);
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
    BaseArray* stack = currentPoolStack();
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
