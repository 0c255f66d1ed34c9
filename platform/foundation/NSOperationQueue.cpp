#include "platform/foundation/NSOperationQueue.h"

#include "platform/foundation/NSBlockOperation.h"

namespace {

// Threads a queue without a limit of its own keeps at most.
constexpr long kDefaultWorkerLimit = 64;

}  // namespace

NSOperationQueue::~NSOperationQueue()
{
    cancelAllOperations();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void NSOperationQueue::setMaxConcurrentOperationCount(long count)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        maxConcurrent_ = count;
    }
    changed_.notify_all();
}

long NSOperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return maxConcurrent_;
}

void NSOperationQueue::addOperation(Ref<NSOperation> operation)
{
    if (!operation)
        return;
    std::lock_guard<std::mutex> hold(mutex_);
    pending_.push_back(std::move(operation));
    const long limit = maxConcurrent_ > 0 ? maxConcurrent_ : kDefaultWorkerLimit;
    if (idleWorkers_ == 0 && static_cast<long>(workers_.size()) < limit)
        workers_.emplace_back([this] { work(); });
    changed_.notify_all();
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

void NSOperationQueue::cancelAllOperations()
{
    std::lock_guard<std::mutex> hold(mutex_);
    for (const Ref<NSOperation>& operation : pending_)
        operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return pending_.empty() && running_ == 0; });
}

long NSOperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<long>(pending_.size()) + running_;
}

void NSOperationQueue::work()
{
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        ++idleWorkers_;
        changed_.wait(hold, [this] {
            return closing_ || (!pending_.empty() && (maxConcurrent_ <= 0 || running_ < maxConcurrent_));
        });
        --idleWorkers_;
        if (pending_.empty())
            return;  // closing
        Ref<NSOperation> operation = std::move(pending_.front());
        pending_.pop_front();
        ++running_;
        hold.unlock();
        operation->start();
        operation.reset();
        hold.lock();
        --running_;
        changed_.notify_all();
    }
}
