/*
 * Runs one thread's timers and queued blocks in passes, and waits on a condition variable between
 * passes. Both lists, the run depth and the stop flag are guarded by mutex_; adding to a list or
 * stopping a run notifies wake_, so that a waiting run looks again. Timers and blocks are called
 * with the mutex released, since they may call back into the loop. runUntil repeats runOnce until
 * a stop or the deadline, waiting for the nearest fire date in between.
 */
#include "platform/foundation/NSRunLoop.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PlatformClock.h"

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

}  // namespace

NSRunLoop::NSRunLoop(bool isMain) : isMain_(isMain), owner_(std::this_thread::get_id()) {}

NSRunLoop* NSRunLoop::mainRunLoop()
{
    // Never released: threads may reach the main loop until the process ends.
    static NSRunLoop* const loop = [] {
        auto* mainLoop = new NSRunLoop(true);
        mainLoop->retain();
        return mainLoop;
    }();
    return loop;
}

NSRunLoop* NSRunLoop::currentRunLoop()
{
    if (NSThread::isMainThread())
        return mainRunLoop();
    // The thread's own reference goes when the thread ends, so a raw pointer handed to another
    // thread must not be relied on after that.
    thread_local const Ref<NSRunLoop> loop(new NSRunLoop(false));
    return loop.get();
}

void NSRunLoop::performOnMainThread(std::function<void()> block, bool waitUntilDone)
{
    if (!waitUntilDone) {
        mainRunLoop()->performBlock(std::move(block));
        return;
    }
    // Queuing and then waiting here would block the one thread that can run the block.
    if (NSThread::isMainThread()) {
        block();
        return;
    }
    struct Completion {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Shared with the queued block, because the waiter may return and drop its reference while the
    // main thread is still notifying or unlocking.
    auto completion = std::make_shared<Completion>();
    mainRunLoop()->performBlock([block = std::move(block), completion] {
        // The destructor signals whether the block returns or throws, so the waiter is released
        // either way.
        struct Signal {
            Completion& completion;
            ~Signal()
            {
                std::lock_guard lock(completion.mutex);
                completion.finished = true;
                completion.done.notify_all();
            }
        } signal{*completion};
        block();
    });
    std::unique_lock lock(completion->mutex);
    completion->done.wait(lock, [&] { return completion->finished; });
}

void NSRunLoop::addTimer(Ref<NSTimer> timer)
{
    if (!timer)
        return;
    std::lock_guard lock(mutex_);
    timers_.push_back(std::move(timer));
    wake_.notify_all();
}

void NSRunLoop::performBlock(std::function<void()> block)
{
    std::lock_guard lock(mutex_);
    performs_.push_back(std::move(block));
    wake_.notify_all();
}

void NSRunLoop::performAfterDelay(std::function<void()> block, double delay)
{
    addTimer(NSTimer::timerWithTimeInterval(delay, false, [block = std::move(block)](NSTimer*) { block(); }));
}

void NSRunLoop::run()
{
    runUntil(kForever);
}

bool NSRunLoop::runUntilDate(const NSDate* limitDate)
{
    PlatformClock& clock = PlatformClock::current();
    // Turns a wall date into monotonic time: at 50 monotonic and 1000 wall, a limit of 1005 gives
    // 55. Later changes of the wall clock do not move it.
    double deadline = limitDate ? clock.monotonicSeconds() + (limitDate->timeIntervalSince1970() - clock.wallSeconds())
                                : kForever;
    return runUntil(deadline);
}

bool NSRunLoop::runOnce()
{
    checkOwner();
    bool handled = false;

    std::vector<Ref<NSTimer>> due;
    std::vector<Ref<NSTimer>> invalid;  // let go outside the lock: a timer's block may own anything
    double now = PlatformClock::current().monotonicSeconds();
    {
        std::lock_guard lock(mutex_);
        auto kept = std::stable_partition(timers_.begin(), timers_.end(),
                                          [](const Ref<NSTimer>& timer) { return timer->isValid(); });
        std::move(kept, timers_.end(), std::back_inserter(invalid));
        timers_.erase(kept, timers_.end());
        for (const auto& timer : timers_)
            if (timer->fireDate() <= now)
                due.push_back(timer);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Ref<NSTimer>& a, const Ref<NSTimer>& b) { return a->fireDate() < b->fireDate(); });
    // An earlier timer in this pass may have invalidated this one, or fired it through a nested
    // run, so each is asked again.
    for (const auto& timer : due)
        handled |= timer->fireIfDue(now);

    // Taken one at a time, so that a run nested in a block goes on with the rest.
    std::size_t pending;
    {
        std::lock_guard lock(mutex_);
        pending = performs_.size();
    }
    for (; pending > 0; --pending) {
        std::function<void()> block;
        {
            std::lock_guard lock(mutex_);
            // A nested run may already have taken the blocks counted above.
            if (performs_.empty())
                break;
            block = std::move(performs_.front());
            performs_.pop_front();
        }
        block();
        handled = true;
    }
    return handled;
}

bool NSRunLoop::runUntil(double deadline)
{
    checkOwner();
    {
        std::lock_guard lock(mutex_);
        ++runDepth_;
    }
    struct Leave {
        NSRunLoop* loop;
        ~Leave()
        {
            std::lock_guard lock(loop->mutex_);
            --loop->runDepth_;
            loop->stopRequested_ = false;  // a stop that came as this run ended was meant for it
        }
    } leave{this};

    for (;;) {
        runOnce();
        std::unique_lock lock(mutex_);
        // Tested before the deadline, so a stop wins when both have come. Clearing the flag lets
        // an outer run go on.
        if (stopRequested_) {
            stopRequested_ = false;
            return true;
        }
        if (!performs_.empty())
            continue;
        // Asked afresh each turn: a test's clock may be taken away (and gone)
        // while this loop runs on another thread.
        PlatformClock& clock = PlatformClock::current();
        double now = clock.monotonicSeconds();
        if (now >= deadline)
            return false;
        double wakeAt = std::min(deadline, nextFireDate());
        // The mutex stays held from the checks above up to this call, so nothing can be added in
        // between and go unnoticed.
        if (wakeAt > now)
            clock.waitUntil(wake_, lock, wakeAt);
    }
}

void NSRunLoop::stop()
{
    std::lock_guard lock(mutex_);
    if (runDepth_ > 0) {
        stopRequested_ = true;
        wake_.notify_all();
    }
}

double NSRunLoop::nextFireDate() const
{
    double next = kForever;
    for (const auto& timer : timers_)
        if (timer->isValid())
            next = std::min(next, timer->fireDate());
    return next;
}

void NSRunLoop::checkOwner() const
{
    // Any thread may be the first to ask for the main loop, so its owner_ is not compared.
    bool owned = isMain_ ? NSThread::isMainThread() : owner_ == std::this_thread::get_id();
    if (!owned)
        throw NSException(NSInternalInconsistencyException, "a run loop runs only on its own thread");
}
