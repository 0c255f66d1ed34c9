#include "qlx/operation/BaseOperationQueue.h"

#include <chrono>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/operation/BaseOperation.h"

namespace {

constexpr std::chrono::milliseconds kPollPeriod {50};

}  // namespace

BaseOperationQueue::BaseOperationQueue(uint32_t maxPending)
    : BaseThread(true), maxPending_(maxPending), pending_(new BaseArray(0))
{
}

// The worker holds its own queue, so its body has ended before this runs and
// nobody else will take what is still pending.
BaseOperationQueue::~BaseOperationQueue()
{
    cancelAllOperations();
    while (BaseOperation* operation = takeFirst()) {
        operation->execute();
        release(operation);
    }
    release(pending_);
}

const char* BaseOperationQueue::className() const
{
    return "BaseOperationQueue";
}

void BaseOperationQueue::addOperation(BaseOperation* operation, int front)
{
    if (!operation || operation->isCancelled() || operation->isCancelRequested())
        return;
    {
        std::unique_lock<std::mutex> lock(changeLock_);
        for (;;) {
            {
                BaseCollectionLocker locker(pending_);
                if (maxPending_ == 0 || pending_->count() < maxPending_) {
                    // Pending work is not idle, even before the worker takes it:
                    // whoever waits for idle after adding waits for this one.
                    idle_ = false;
                    if (front == 1)
                        pending_->insertObjectAtIndex(operation, 0);
                    else
                        pending_->addObject(operation);
                    break;
                }
            }
            changed_.wait_for(lock, kPollPeriod);
        }
        changed_.notify_all();
    }
    if (!isStarted())
        start();
}

void BaseOperationQueue::cancelAllOperations()
{
    BaseCollectionLocker locker(pending_);
    for (BaseObject* operation : BaseArray::ConstIterator(pending_))
        static_cast<BaseOperation*>(operation)->cancel();
}

void BaseOperationQueue::waitUntilEmpty()
{
    std::unique_lock<std::mutex> lock(changeLock_);
    for (;;) {
        {
            BaseCollectionLocker locker(pending_);
            if (pending_->count() == 0) {
                idle_ = true;
                return;
            }
        }
        changed_.wait_for(lock, kPollPeriod);
    }
}

BaseOperation* BaseOperationQueue::takeFirst()
{
    BaseCollectionLocker locker(pending_);
    auto* operation = retain(static_cast<BaseOperation*>(pending_->firstObject()));
    if (operation) {
        // Cleared under the list's lock, so no one sees the list empty and
        // the flag still set while this operation is about to run.
        idle_ = false;
        pending_->removeObjectAtIndex(0);
    }
    return operation;
}

void BaseOperationQueue::markIdleWhenEmpty()
{
    BaseCollectionLocker locker(pending_);
    if (pending_->count() == 0)
        idle_ = true;
}

void BaseOperationQueue::announce()
{
    std::lock_guard<std::mutex> guard(changeLock_);
    changed_.notify_all();
}

void BaseOperationQueue::run()
{
    while (isRunning()) {
        BaseAutoreleasePool pass;
        if (BaseOperation* operation = takeFirst()) {
            announce();
            operation->execute();
            release(operation);
            continue;
        }
        markIdleWhenEmpty();
        std::unique_lock<std::mutex> lock(changeLock_);
        changed_.wait_for(lock, kPollPeriod, [this] {
            BaseCollectionLocker locker(pending_);
            return pending_->count() > 0 || !isRunning();
        });
    }
}
