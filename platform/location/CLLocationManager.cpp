#include "platform/location/CLLocationManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/location/CLError.h"
#include "platform/location/LocationSource.h"

namespace {

std::atomic<bool> servicesEnabled{true};
std::atomic<CLAuthorizationStatus> authorization{kCLAuthorizationStatusAuthorized};

// The live managers, told of authorisation changes.
std::mutex managersLock;
std::vector<CLLocationManager*> managers;

bool refused(CLAuthorizationStatus status)
{
    return status == kCLAuthorizationStatusRestricted || status == kCLAuthorizationStatusDenied;
}

}  // namespace

CLLocationManager::CLLocationManager()
{
    std::lock_guard<std::mutex> hold(managersLock);
    managers.push_back(this);
}

CLLocationManager::~CLLocationManager()
{
    if (feed_)
        feed_->stop();
    std::lock_guard<std::mutex> hold(managersLock);
    managers.erase(std::find(managers.begin(), managers.end(), this));
}

bool CLLocationManager::locationServicesEnabled()
{
    return servicesEnabled;
}

void CLLocationManager::setLocationServicesEnabled(bool enabled)
{
    servicesEnabled = enabled;
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    return authorization;
}

void CLLocationManager::setAuthorizationStatus(CLAuthorizationStatus status)
{
    if (authorization.exchange(status) == status)
        return;
    std::vector<Ref<CLLocationManager>> told;
    {
        std::lock_guard<std::mutex> hold(managersLock);
        told.assign(managers.begin(), managers.end());
    }
    for (const Ref<CLLocationManager>& manager : told)
        NSRunLoop::mainRunLoop()->performBlock([manager, status] { manager->authorizationChanged(status); });
}

void CLLocationManager::authorizationChanged(CLAuthorizationStatus status)
{
    // Without a feed a refusal has already been told (or is on its way).
    if (refused(status) && feed_) {
        stopUpdatingLocation();
        updating_ = true;  // still asked for; the failure says why nothing comes
        failLater(kCLErrorDenied, "Location services are not authorised");
    }
    if (delegate_)
        delegate_->locationManager_didChangeAuthorizationStatus(this, status);
}

void CLLocationManager::startUpdatingLocation()
{
    if (updating_ && feed_)
        return;
    updating_ = true;
    if (!servicesEnabled) {
        failLater(kCLErrorDenied, "Location services are off");
        return;
    }
    if (refused(authorization)) {
        failLater(kCLErrorDenied, "Location services are not authorised");
        return;
    }
    feed_ = LocationSource::current().makeFeed();
    if (feed_)
        feed_->startWithClient(this);
}

void CLLocationManager::stopUpdatingLocation()
{
    updating_ = false;
    if (feed_) {
        feed_->stop();
        feed_.reset();
    }
}

void CLLocationManager::failLater(long code, const char* reason)
{
    Ref<CLLocationManager> self(this);
    Ref<NSError> error = NSError::errorWithDomain(kCLErrorDomain, code, reason);
    NSRunLoop::mainRunLoop()->performBlock([self, error] {
        if (self->updating_ && !self->feed_)
            self->feedDidFail(error.get());
    });
}

void CLLocationManager::feedDidProduceFix(CLLocation* fix)
{
    if (location_ && distanceFilter_ > 0 && location_->distanceFromLocation(fix) < distanceFilter_)
        return;
    const Ref<CLLocation> old = location_;
    location_ = fix;
    if (delegate_)
        delegate_->locationManager_didUpdateToLocation(this, fix, old.get());
}

void CLLocationManager::feedDidFail(NSError* error)
{
    if (feed_) {
        feed_->stop();
        feed_.reset();
    }
    if (delegate_)
        delegate_->locationManager_didFailWithError(this, error);
}
