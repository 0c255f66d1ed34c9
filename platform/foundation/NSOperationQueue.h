#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/NSOperation.h"
#include "platform/foundation/Ref.h"

// Runs operations on threads of its own, in the order they were added, at
// most maxConcurrentOperationCount at a time (1: a serial queue). Each worker
// thread has its own run loop (NSRunLoop::currentRunLoop), so an operation may
// run one for as long as it likes. The queue owns its threads: its destruction
// cancels what has not started and joins them, so an endless operation must
// have been brought to its end first.
class NSOperationQueue : public NSObject {
public:
    static constexpr long NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

    NSOperationQueue() = default;
    ~NSOperationQueue() override;

    void setMaxConcurrentOperationCount(long count);
    long maxConcurrentOperationCount() const;

    void addOperation(Ref<NSOperation> operation);
    void addOperationWithBlock(std::function<void()> block);
    // Cancels every operation not yet finished; those not started never run.
    void cancelAllOperations();
    // Blocks until every operation added so far has finished or been passed over.
    void waitUntilAllOperationsAreFinished();
    // The operations added and not yet finished.
    long operationCount() const;

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Ref<NSOperation>> pending_;
    long running_ = 0;
    long idleWorkers_ = 0;
    long maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};
