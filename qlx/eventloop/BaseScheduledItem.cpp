/*
 * Retains target and arguments when built and releases them in reverse order when destroyed, so
 * they outlast the wait; without a target, fire does nothing.
 */
#include "qlx/eventloop/BaseScheduledItem.h"

BaseScheduledItem::BaseScheduledItem(int64_t dueTime, BaseObject* target, BaseObject* argument1,
                                     BaseObject* argument2)
    : dueTime_(dueTime), target_(retain(target)), argument1_(retain(argument1)), argument2_(retain(argument2))
{
}

BaseScheduledItem::~BaseScheduledItem()
{
    release(argument2_);
    release(argument1_);
    release(target_);
}

void BaseScheduledItem::fire()
{
    if (target_)
        target_->handleMessage(argument1_, argument2_);
}
