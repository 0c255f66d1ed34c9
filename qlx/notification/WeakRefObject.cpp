#include "qlx/notification/WeakRefObject.h"

WeakRefObject::WeakRefObject(BaseObject* target) : target_(target) {}

void WeakRefObject::clearTarget()
{
    target_.clear();
}

uint32_t WeakRefObject::hash() const
{
    uint32_t hash = 0;
    target_.with([&](BaseObject* target) { hash = target->hash(); });
    return hash;
}

BaseObject* WeakRefObject::handleRequest(BaseString* name, BaseObject* object, BaseObject* info)
{
    BaseObject* result = nullptr;
    target_.with([&](BaseObject* target) { result = target->handleRequest(name, object, info); });
    return result;
}
