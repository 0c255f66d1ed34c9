#include "platform/foundation/NSOperation.h"

bool NSOperation::isExecuting() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return executing_;
}

bool NSOperation::isFinished() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return finished_;
}

void NSOperation::waitUntilFinished() const
{
    std::unique_lock<std::mutex> hold(mutex_);
    finishedChanged_.wait(hold, [this] { return finished_; });
}

void NSOperation::start()
{
    bool run = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (executing_ || finished_)
            return;
        run = executing_ = !cancelled_;
    }
    if (run)
        main();
    std::lock_guard<std::mutex> hold(mutex_);
    executing_ = false;
    finished_ = true;
    finishedChanged_.notify_all();
}
