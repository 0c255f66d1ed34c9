#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/location/CLLocation.h"

// Who hears a feed: fixes and the one failure that ends it, on the main thread.
class LocationFeedClient {
public:
    virtual ~LocationFeedClient() = default;
    virtual void feedDidProduceFix(CLLocation* fix) = 0;
    virtual void feedDidFail(NSError* error) = 0;
};

// Where fixes come from: a log or track played at its pace, or a live stream.
class LocationFeed : public NSObject {
public:
    // Starts delivering to `client` (not retained) on the main run loop.
    virtual void startWithClient(LocationFeedClient* client) = 0;
    // Nothing more reaches the client once this returns (main thread).
    virtual void stop() = 0;
};
