/*
 * Plays a recorded track to a client on the main run loop, one fix for each deliver(), then the
 * failure if one was given. Each delivery schedules the next before it calls the client, so a
 * client that stops the feed in that call cancels it too: the generation voids queued blocks and
 * invalidate() the timer.
 */
#include "platform/location/TrackLocationFeed.h"

#include "platform/foundation/NSRunLoop.h"

// A factor of zero, below zero or NaN counts as 1.
TrackLocationFeed::TrackLocationFeed(std::shared_ptr<const LocationTrack> track, double timeFactor,
                                     Ref<NSError> failure)
    : track_(std::move(track)), timeFactor_(timeFactor > 0 ? timeFactor : 1), failure_(std::move(failure))
{
}

TrackLocationFeed::~TrackLocationFeed()
{
    stop();
}

void TrackLocationFeed::startWithClient(LocationFeedClient* client)
{
    stop();
    client_ = client;
    next_ = 0;
    if (!track_->fixes.empty() || failure_)
        scheduleNext(0);
}

void TrackLocationFeed::stop()
{
    client_ = nullptr;
    ++generation_;
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void TrackLocationFeed::scheduleNext(double delay)
{
    // Timers have a shortest interval; fixes of one moment go on the next pass.
    if (delay <= 0) {
        Ref<TrackLocationFeed> self(this);
        NSRunLoop::mainRunLoop()->performBlock([self, generation = generation_] {
            if (generation == self->generation_)
                self->deliver();
        });
        return;
    }
    // The timer holds a bare pointer; the destructor's stop() invalidates it in time.
    timer_ = NSTimer::timerWithTimeInterval(delay, false, [this](NSTimer*) { deliver(); });
    NSRunLoop::mainRunLoop()->addTimer(timer_);
}

void TrackLocationFeed::deliver()
{
    const Ref<TrackLocationFeed> self(this);  // the client may let the feed go
    const auto& fixes = track_->fixes;
    timer_.reset();
    // Reached only when there is a failure to give.
    if (next_ == fixes.size()) {
        if (client_)
            client_->feedDidFail(failure_.get());
        return;
    }
    const Ref<CLLocation> fix = fixes[next_++];
    // Fixes 10 s apart at a factor of 4 come 2.5 s apart.
    if (next_ < fixes.size())
        scheduleNext((fixes[next_]->timestampSeconds() - fix->timestampSeconds()) / timeFactor_);
    else if (failure_)
        scheduleNext(0);
    if (client_)
        client_->feedDidProduceFix(fix.get());
}
