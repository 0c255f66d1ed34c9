#include "qlx/notification/WeakRefObject.h"

WeakRefObject::WeakRefObject(BaseObject* target) : target_(target) {}

void WeakRefObject::clearTarget()
{
    target_.store(nullptr, std::memory_order_release);
    // A call that read the target before it was cleared still holds the lock.
    std::lock_guard<std::recursive_mutex> waitForCall(calling_);
}

uint32_t WeakRefObject::hash() const
{
    std::lock_guard<std::recursive_mutex> guard(calling_);
    BaseObject* target = target_.load(std::memory_order_acquire);
    return target ? target->hash() : 0;
}

BaseObject* WeakRefObject::handleRequest(BaseString* name, BaseObject* object, BaseObject* info)
{
    std::lock_guard<std::recursive_mutex> guard(calling_);
    BaseObject* target = target_.load(std::memory_order_acquire);
    return target ? target->handleRequest(name, object, info) : nullptr;
}
