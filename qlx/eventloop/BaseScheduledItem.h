// BaseScheduledItem, one timed item of a BaseScheduler: a due time in whole
// seconds since 1970 and a message (two arguments) for a target. The item
// holds its target and arguments until it goes.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseScheduledItem : public BaseObject {
public:
    BaseScheduledItem(int64_t dueTime, BaseObject* target, BaseObject* argument1, BaseObject* argument2);
    ~BaseScheduledItem() override;

    BaseScheduledItem(const BaseScheduledItem&) = delete;

    int64_t dueTime() const { return dueTime_; }
    // Sends the target handleMessage with the two arguments.
    void fire();

private:
    const int64_t dueTime_;
    BaseObject* const target_;
    BaseObject* const argument1_;
    BaseObject* const argument2_;
};
