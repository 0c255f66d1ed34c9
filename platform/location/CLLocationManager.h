#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLLocation.h"
#include "platform/location/CLLocationManagerDelegate.h"
#include "platform/location/LocationFeed.h"

// The client of the location service. Fixes come from the configured
// LocationSource while updates are on; the delegate hears of them, of
// failures and of authorisation changes on the main run loop. Use it from
// the main thread.
class CLLocationManager : public NSObject, private LocationFeedClient {
public:
    CLLocationManager();
    ~CLLocationManager() override;

    // The device's switch for the whole service (on unless a test turns it off).
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    // Whether the user lets the application use the service (authorised unless
    // a test says otherwise). A change is told to every manager's delegate;
    // restricted or denied ends the updates of every manager with a failure.
    static CLAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(CLAuthorizationStatus status);

    CLLocationManagerDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(CLLocationManagerDelegate* delegate) noexcept { delegate_ = delegate; }  // not retained
    double desiredAccuracy() const noexcept { return desiredAccuracy_; }
    void setDesiredAccuracy(double accuracy) noexcept { desiredAccuracy_ = accuracy; }
    // Metres a fix must be from the one delivered before (kCLDistanceFilterNone: every fix).
    double distanceFilter() const noexcept { return distanceFilter_; }
    void setDistanceFilter(double metres) noexcept { distanceFilter_ = metres; }

    // With the service off or not authorised the delegate hears a failure
    // (kCLErrorDenied) instead. Starting again after a failure reconnects.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const noexcept { return updating_; }
    // The fix delivered last; nil before the first.
    CLLocation* location() const noexcept { return location_.get(); }

private:
    void feedDidProduceFix(CLLocation* fix) override;
    void feedDidFail(NSError* error) override;
    void failLater(long code, const char* reason);
    void authorizationChanged(CLAuthorizationStatus status);

    CLLocationManagerDelegate* delegate_ = nullptr;
    double desiredAccuracy_ = kCLLocationAccuracyBest;
    double distanceFilter_ = kCLDistanceFilterNone;
    bool updating_ = false;
    Ref<LocationFeed> feed_;
    Ref<CLLocation> location_;
};
