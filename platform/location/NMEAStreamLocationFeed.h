#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/location/LocationFeed.h"

// Fixes from NMEA 0183 sentences read off a TCP stream, as a receiver or a
// simulator serves them. A thread of the feed's own connects and reads; fixes
// go to the client on the main run loop as their moments end. When the
// stream closes, breaks or cannot be reached the client hears one failure
// (kCLErrorDomain, kCLErrorNetwork) after the fixes read before it.
class NMEAStreamLocationFeed : public LocationFeed {
public:
    NMEAStreamLocationFeed(std::string host, int port);
    ~NMEAStreamLocationFeed() override;

    void startWithClient(LocationFeedClient* client) override;
    void stop() override;

private:
    void read();
    void post(Ref<CLLocation> fix, Ref<NSError> error);

    const std::string host_;
    const int port_;
    LocationFeedClient* client_ = nullptr;  // main thread only
    std::atomic<unsigned> generation_{0};   // which start a post belongs to
    std::mutex mutex_;
    int socket_ = -1;
    bool stopping_ = false;
    std::thread reader_;
};
