/*
 * Keeps objects in arrival order in one array whose lock guards push, pop and count, so no other
 * thread can slip in between a size check and the change that follows it.
 */
#include "qlx/core/BaseQueue.h"

BaseQueue::BaseQueue(uint32_t maximumCount) : BaseObject(), maximumCount_(maximumCount), items_(new BaseArray(0)) {}

BaseQueue::~BaseQueue()
{
    release(items_);
}

bool BaseQueue::push(BaseObject* object)
{
    if (!object)
        return false;
    BaseCollectionLocker locker(items_);
    if (maximumCount_ != 0 && items_->count() >= maximumCount_)
        return false;
    items_->addObject(object);
    return true;
}

BaseObject* BaseQueue::pop()
{
    BaseObject* object;
    {
        BaseCollectionLocker locker(items_);
        // Retained before the removal, so the object outlives the reference the array drops.
        object = retain(items_->firstObject());
        if (!object)
            return nullptr;
        items_->removeObjectAtIndex(0);
    }
    return autorelease(object, 0);
}

uint32_t BaseQueue::count() const
{
    BaseCollectionLocker locker(items_);
    return items_->count();
}
