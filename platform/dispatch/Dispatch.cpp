#include "platform/dispatch/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/dispatch/DispatchGlobalQueue.h"
#include "platform/dispatch/DispatchMainQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/foundation/Ref.h"

namespace {

DispatchGlobalQueue* globalQueue()
{
    // Never released, so late callers find it; its workers are joined at exit.
    static DispatchGlobalQueue* const queue = [] {
        unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        auto* global = new DispatchGlobalQueue(workers);
        global->retain();
        std::atexit([] { globalQueue()->shutdown(); });
        return global;
    }();
    return queue;
}

dispatch_time_t nanosecondsNow()
{
    return static_cast<dispatch_time_t>(std::llround(PlatformClock::current().monotonicSeconds() * 1e9));
}

}  // namespace

dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long flags)
{
    if (flags != 0)
        return nullptr;
    switch (identifier) {
    case DISPATCH_QUEUE_PRIORITY_HIGH:
    case DISPATCH_QUEUE_PRIORITY_DEFAULT:
    case DISPATCH_QUEUE_PRIORITY_LOW:
    case DISPATCH_QUEUE_PRIORITY_BACKGROUND:
        return globalQueue();
    default:
        return nullptr;
    }
}

dispatch_queue_t dispatch_get_main_queue()
{
    static DispatchMainQueue* const queue = [] {
        auto* main = new DispatchMainQueue;
        main->retain();
        return main;
    }();
    return queue;
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block)
{
    queue->async(std::move(block));
}

void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block)
{
    queue->sync(std::move(block));
}

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta)
{
    dispatch_time_t base = when == DISPATCH_TIME_NOW ? nanosecondsNow() : when;
    return base + static_cast<dispatch_time_t>(delta);
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block)
{
    double delay = (static_cast<double>(when) - static_cast<double>(nanosecondsNow())) / 1e9;
    Ref<DispatchQueue> target(queue);
    NSRunLoop::mainRunLoop()->performAfterDelay(
        [target, block = std::move(block)]() mutable { target->async(std::move(block)); }, delay);
}
