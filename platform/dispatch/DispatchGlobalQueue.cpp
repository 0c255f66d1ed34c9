#include "platform/dispatch/DispatchGlobalQueue.h"

#include <algorithm>

DispatchGlobalQueue::DispatchGlobalQueue(unsigned workerCount)
{
    workers_.reserve(std::max(workerCount, 1u));
    for (unsigned i = 0; i < std::max(workerCount, 1u); ++i)
        workers_.emplace_back([this] { work(); });
}

DispatchGlobalQueue::~DispatchGlobalQueue()
{
    shutdown();
}

void DispatchGlobalQueue::async(Block block)
{
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            blocks_.push_back(std::move(block));
            wake_.notify_one();
            return;
        }
    }
    // Dropped here, outside the lock.
}

void DispatchGlobalQueue::sync(Block block)
{
    block();
}

void DispatchGlobalQueue::shutdown()
{
    std::deque<Block> dropped;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(blocks_);
        workers.swap(workers_);
        wake_.notify_all();
    }
    dropped.clear();
    for (auto& worker : workers)
        worker.join();
}

void DispatchGlobalQueue::work()
{
    for (;;) {
        Block block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            if (stopping_)
                return;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
    }
}
