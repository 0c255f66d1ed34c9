// What the location tests share: a delegate that keeps what it heard.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/location/CLLocationManager.h"

// Appends each fix, error and authorization status it is told of to a list, in order of arrival,
// for a test to inspect after the run loop returns. With stopOnFailure set, an error also stops
// the main loop, so a test need not wait for a time limit.
class RecordingLocationDelegate : public CLLocationManagerDelegate {
public:
    void locationManager_didUpdateToLocation(CLLocationManager*, CLLocation* fix, CLLocation* old) override
    {
        fixes.emplace_back(fix);
        previous.emplace_back(old);
    }
    void locationManager_didFailWithError(CLLocationManager*, NSError* error) override
    {
        errors.emplace_back(error);
        if (stopOnFailure)
            NSRunLoop::mainRunLoop()->stop();
    }
    void locationManager_didChangeAuthorizationStatus(CLLocationManager*, CLAuthorizationStatus status) override
    {
        statuses.push_back(status);
    }

    std::vector<Ref<CLLocation>> fixes, previous;
    std::vector<Ref<NSError>> errors;
    std::vector<CLAuthorizationStatus> statuses;
    bool stopOnFailure = false;
};
