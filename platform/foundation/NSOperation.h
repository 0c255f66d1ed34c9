#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/NSObject.h"

// One unit of work for an operation queue. A cancelled operation that has not
// started never runs; one that runs sees isCancelled() and may end early.
class NSOperation : public NSObject {
public:
    void cancel() noexcept { cancelled_ = true; }
    bool isCancelled() const noexcept { return cancelled_; }
    bool isExecuting() const;
    bool isFinished() const;
    // Blocks until the operation has run or has been passed over as cancelled.
    void waitUntilFinished() const;

    // For the queue: runs main() unless cancelled, then marks it finished.
    void start();

protected:
    virtual void main() = 0;

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable finishedChanged_;
    bool executing_ = false;
    bool finished_ = false;
};
