// BaseQueue, a bounded first-in first-out queue between threads
// (a producer and a consumer). Both operations hold the array's lock; neither
// blocks: callers poll.
#pragma once

#include <cstdint>

#include "qlx/core/BaseArray.h"

class BaseQueue : public BaseObject {
public:
    // The maximum count; 0 for unbounded.
    explicit BaseQueue(uint32_t maximumCount);
    ~BaseQueue() override;

    // Appends and retains the object when the count is below the maximum or
    // the queue is unbounded; returns whether it did. Null is refused.
    bool push(BaseObject* object);
    // Removes the first object and returns it owned by the current pool (by
    // the caller when the thread has no pool), or null when empty.
    BaseObject* pop();

    uint32_t count() const;
    uint32_t maximumCount() const { return maximumCount_; }

private:
    uint32_t maximumCount_;
    BaseArray* items_;
};
