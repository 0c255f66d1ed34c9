#pragma once

#include "platform/foundation/NSError.h"
#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLLocation.h"

class CLLocationManager;

// What a location manager tells its delegate, always on the main thread.
class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;

    // A new fix; `oldLocation` is the one delivered before (nil at first).
    virtual void locationManager_didUpdateToLocation(CLLocationManager*, CLLocation* /*newLocation*/,
                                                     CLLocation* /*oldLocation*/)
    {
    }
    virtual void locationManager_didFailWithError(CLLocationManager*, NSError*) {}
    virtual void locationManager_didChangeAuthorizationStatus(CLLocationManager*, CLAuthorizationStatus) {}
};
