#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"

namespace {

// A shorter interval would let a repeating timer keep its thread busy.
constexpr double kShortestInterval = 0.0001;

}  // namespace

NSTimer::NSTimer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, kShortestInterval)),
      repeats_(repeats),
      block_(std::move(block)),
      fireDate_(PlatformClock::current().monotonicSeconds() + interval_)
{
}

Ref<NSTimer> NSTimer::timerWithTimeInterval(double interval, bool repeats, Block block)
{
    return Ref<NSTimer>(new NSTimer(interval, repeats, std::move(block)));
}

Ref<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block)
{
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    NSRunLoop::currentRunLoop()->addTimer(timer);
    return timer;
}

void NSTimer::invalidate()
{
    Block released;  // destroyed after the lock is let go: the block may own anything
    std::unique_lock lock(mutex_);
    valid_ = false;
    if (firing_ && firingThread_ == std::this_thread::get_id())
        return;  // the block is running below us; fireIfDue lets it go when it returns
    idle_.wait(lock, [this] { return !firing_; });
    released = std::move(block_);
}

bool NSTimer::isValid() const
{
    std::lock_guard lock(mutex_);
    return valid_;
}

double NSTimer::fireDate() const
{
    std::lock_guard lock(mutex_);
    return fireDate_;
}

bool NSTimer::fireIfDue(double now)
{
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || firing_ || fireDate_ > now)
            return false;
        firing_ = true;
        firingThread_ = std::this_thread::get_id();
        // Set before the call, so that a run loop nested in the block does not
        // see this timer as due.
        if (repeats_)
            fireDate_ += interval_ * (std::floor((now - fireDate_) / interval_) + 1);
        else
            fireDate_ = std::numeric_limits<double>::infinity();
    }
    struct Finish {
        NSTimer* timer;
        ~Finish()
        {
            Block released;
            std::lock_guard lock(timer->mutex_);
            timer->firing_ = false;
            if (!timer->repeats_)
                timer->valid_ = false;
            if (!timer->valid_)
                released = std::move(timer->block_);
            timer->idle_.notify_all();
        }
    } finish{this};
    block_(this);
    return true;
}
