#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"

// A concurrent queue over a fixed set of worker threads of its own. Blocks
// start in the order they were queued, as many at once as there are workers.
class DispatchGlobalQueue : public DispatchQueue {
public:
    explicit DispatchGlobalQueue(unsigned workerCount);
    ~DispatchGlobalQueue() override;

    void async(Block block) override;
    // Runs the block on the calling thread, as a concurrent queue may.
    void sync(Block block) override;

    // Lets the running blocks finish, drops the queued ones and joins the
    // workers. Blocks queued afterwards are dropped.
    void shutdown();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Block> blocks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
