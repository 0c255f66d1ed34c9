#pragma once

#include <mutex>

#include "platform/foundation/NSObject.h"

// A plain (not recursive) lock object that callers share by reference: one
// thread locks it, the same thread unlocks it.
class NSLock : public NSObject {
public:
    void lock();
    void unlock();
    // Takes the lock when it is free; NO at once otherwise.
    [[nodiscard]] bool tryLock();

private:
    std::mutex mutex_;
};
