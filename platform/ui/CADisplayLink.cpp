/*
 * Drives a frame callback from a repeating NSTimer on the run loop the link was added to. Starting
 * the link and changing its interval while it runs both go through schedule(), which replaces the
 * timer. The link holds the timer and the timer's block holds the link, so a running link must be
 * ended with invalidate().
 */
#include "platform/ui/CADisplayLink.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"

Ref<CADisplayLink> CADisplayLink::displayLinkWithTarget(Action action)
{
    return Ref<CADisplayLink>(new CADisplayLink(std::move(action)));
}

CADisplayLink::~CADisplayLink()
{
    if (timer_)
        timer_->invalidate();
}

void CADisplayLink::setFrameInterval(long interval)
{
    if (interval < 1)
        return;
    frameInterval_ = interval;
    if (timer_)
        schedule();
}

void CADisplayLink::addToRunLoop(NSRunLoop* runLoop)
{
    // A link that already has a timer stays on its loop until it is invalidated.
    if (!runLoop || timer_)
        return;
    runLoop_ = runLoop;
    schedule();
}

// The loop's timer holds the link, as the loop holds a display link on the device.
void CADisplayLink::schedule()
{
    if (timer_)
        timer_->invalidate();
    Ref<CADisplayLink> self(this);
    // An interval of 4 gives 4/60 of a second, or 15 calls a second.
    timer_ = NSTimer::timerWithTimeInterval(frameDuration * static_cast<double>(frameInterval_), true,
                                            [self](NSTimer*) {
                                                // Pausing leaves the timer running, so the rhythm is
                                                // kept and only the calls are skipped.
                                                if (self->paused_ || !self->action_)
                                                    return;
                                                self->timestamp_ = PlatformClock::current().monotonicSeconds();
                                                self->action_(self.get());
                                            });
    runLoop_->addTimer(timer_);
}

void CADisplayLink::invalidate()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    runLoop_ = nullptr;
}
