#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/NSTimer.h"
#include "platform/location/LocationFeed.h"
#include "platform/location/LocationTrack.h"

// Plays the fixes of a track on the main run loop at their own pace divided
// by the time factor: the first on the loop's next pass, each next one the
// time between the two fixes later (4: four times as fast). The end of the
// track ends the fixes; with `failure` the client hears it then.
class TrackLocationFeed : public LocationFeed {
public:
    TrackLocationFeed(std::shared_ptr<const LocationTrack> track, double timeFactor, Ref<NSError> failure = nullptr);
    ~TrackLocationFeed() override;

    void startWithClient(LocationFeedClient* client) override;
    void stop() override;

private:
    void scheduleNext(double delay);
    void deliver();

    const std::shared_ptr<const LocationTrack> track_;
    const double timeFactor_;
    const Ref<NSError> failure_;
    LocationFeedClient* client_ = nullptr;
    std::size_t next_ = 0;
    unsigned generation_ = 0;  // which start a queued delivery belongs to
    Ref<NSTimer> timer_;
};
