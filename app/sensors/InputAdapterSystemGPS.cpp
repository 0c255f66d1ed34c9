#include "app/sensors/InputAdapterSystemGPS.h"

#include <algorithm>
#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/alert/BaseUserAlert.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

class SystemGPSClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterSystemGPS"; }
    std::string make() const override { return "iOS"; }
    std::string model() const override { return "Location Services"; }
    std::string description() const override { return "Location from internal GPS module"; }
    std::string shortID() const override { return "GPS"; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterSystemGPS::sharedAdapter(); }
};

constexpr int kSteps = 15;

void shift(double (&history)[3], double newest)
{
    history[0] = history[1];
    history[1] = history[2];
    history[2] = newest;
}

}  // namespace

const InputAdapterClass& InputAdapterSystemGPS::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const SystemGPSClass* const adapterClass = new SystemGPSClass();
    return *adapterClass;
}

Ref<InputAdapterSystemGPS> InputAdapterSystemGPS::sharedAdapter()
{
    // Made on the main thread (the layout loads there) and kept for the process.
    static InputAdapterSystemGPS* const shared = [] {
        auto* adapter = new InputAdapterSystemGPS();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterSystemGPS::InputAdapterSystemGPS()
    : InputAdapterAbstract(adapterClassObject()), gps_(makeRef<CLLocationManager>())
{
    gps_->setDesiredAccuracy(kCLLocationAccuracyBest);
    gps_->setDistanceFilter(kCLDistanceFilterNone);
    gps_->setDelegate(this);
}

InputAdapterSystemGPS::~InputAdapterSystemGPS()
{
    if (gps_) {
        gps_->setDelegate(nullptr);
        gps_->stopUpdatingLocation();
    }
    stopTimers();
    if (stressTestTimer_)
        stressTestTimer_->invalidate();
}

bool InputAdapterSystemGPS::_startAdapter()
{
    if (!CLLocationManager::locationServicesEnabled())
        return false;
    setStatus(kStatusConnecting);
    if (gps_)
        gps_->startUpdatingLocation();
    return InputAdapterAbstract::_startAdapter();
}

bool InputAdapterSystemGPS::_stopAdapter()
{
    if (gps_)
        gps_->stopUpdatingLocation();
    stopTimers();
    {
        std::lock_guard guard(gpsLock_);
        currentLocation_.reset();
        speed_ = course_ = altitude_ = 0;
    }
    setDirty(true);
    return InputAdapterAbstract::_stopAdapter();
}

void InputAdapterSystemGPS::resetValues()
{
    {
        std::lock_guard guard(gpsLock_);
        currentLocation_.reset();
        for (double* history : {altitudeF_, speedF_, courseF_})
            std::fill(history, history + 3, 0.0);
        // No speed at all: the manager's walk publishes it as 0.
        speed_ = -1;
        altitude_ = course_ = 0;
    }
    InputAdapterAbstract::resetValues();
}

void InputAdapterSystemGPS::stopTimers()
{
    for (Ref<NSTimer>* timer : {&smoothTimer_, &verticalSpeedTimer_})
        if (*timer) {
            (*timer)->invalidate();
            timer->reset();
        }
}

void InputAdapterSystemGPS::locationManager_didUpdateToLocation(CLLocationManager*, CLLocation* newLocation,
                                                                CLLocation*)
{
    newFix(newLocation);
}

void InputAdapterSystemGPS::newFix(CLLocation* fix)
{
    {
        std::lock_guard guard(gpsLock_);
        currentLocation_ = fix;
        shift(altitudeF_, fix->altitude());
        // The service reports -1 where it has no speed or course.
        shift(speedF_, fix->speed() < 0 ? 0 : fix->speed());
        shift(courseF_, fix->course() < 0 ? 0 : fix->course());
        stepIndex_ = 0;
    }
    setStatus(kStatusConnected);
    if (!smoothTimer_) {
        smoothTimer_ = NSTimer::timerWithTimeInterval(kSmoothInterval, true, [this](NSTimer*) { smoothTick(); });
        NSRunLoop::mainRunLoop()->addTimer(smoothTimer_);
    }
    if (!verticalSpeedTimer_) {
        verticalSpeedTimer_ =
            NSTimer::timerWithTimeInterval(kVerticalSpeedInterval, true, [this](NSTimer*) { verticalSpeedTick(); });
        NSRunLoop::mainRunLoop()->addTimer(verticalSpeedTimer_);
    }
    setLocationValid(true);
}

void InputAdapterSystemGPS::smoothTick()
{
    {
        std::lock_guard guard(gpsLock_);
        // Counted in whole ticks, so the glide ends exactly on the newest fix
        // (sums of fifteenths would miss 1 by a rounding).
        if (stepIndex_ > kSteps)
            return;
        const double step = static_cast<double>(stepIndex_) / kSteps;
        altitude_ = altitudeF_[1] + step * (altitudeF_[2] - altitudeF_[1]);
        speed_ = speedF_[1] + step * (speedF_[2] - speedF_[1]);
        course_ = blendAngle(courseF_[1], courseF_[2], step);
        ++stepIndex_;
    }
    setDirty(true);
}

void InputAdapterSystemGPS::verticalSpeedTick()
{
    {
        std::lock_guard guard(gpsLock_);
        if (previousAltitude_ == 0)
            previousAltitude_ = altitude_;
        movingAverageSpeedMps_ = (altitude_ - previousAltitude_ + 2 * movingAverageSpeedMps_) / 3;
        previousAltitude_ = altitude_;
    }
    setDirty(true);
}

InputAdapterSystemGPS::Region InputAdapterSystemGPS::stressTestRegion() const
{
    std::lock_guard guard(gpsLock_);
    return stressTestRegion_;
}

void InputAdapterSystemGPS::setStressTestRegion(Region region)
{
    std::lock_guard guard(gpsLock_);
    stressTestRegion_ = region;
}

void InputAdapterSystemGPS::runStressTest()
{
    if (gps_) {
        gps_->stopUpdatingLocation();
        gps_->setDelegate(nullptr);
        gps_.reset();
    }
    if (!stressTestTimer_) {
        stressTestTimer_ = NSTimer::timerWithTimeInterval(1.0, true, [this](NSTimer*) { stressTestTick(); });
        NSRunLoop::mainRunLoop()->addTimer(stressTestTimer_);
    }
}

void InputAdapterSystemGPS::stressTestTick()
{
    const Region region = stressTestRegion();
    auto below = [this](double bound) {
        const auto whole = static_cast<unsigned long>(std::max(1.0, std::floor(bound)));
        return static_cast<double>(random_() % whole);
    };
    const double latitude = region.y + below(region.height * 1000) / 1000;
    const double longitude = region.x + below(region.width * 1000) / 1000;
    newFix(CLLocation::locationWithCoordinate({latitude, longitude}, below(3000), 2, 10, below(360000) / 1000,
                                              below(100000) / 1000, PlatformClock::current().wallSeconds())
               .get());
}

double InputAdapterSystemGPS::blendAngle(double b, double a, double t)
{
    if (std::fabs(a - b) <= 180)
        return b + (a - b) * t;
    double r = a >= b ? (360 - a + b) * (1 - t) - (360 - a) : (360 - b + a) * t - (360 - b);
    r = std::fmod(r, 360);
    if (r < 0)
        r += 360;
    else if (r >= 360)
        r -= 360;
    return r;
}

void InputAdapterSystemGPS::locationManager_didFailWithError(CLLocationManager*, NSError*)
{
    {
        std::lock_guard guard(gpsLock_);
        currentLocation_.reset();
        speed_ = course_ = altitude_ = 0;
    }
    setStatus(kStatusConnecting);
    stopTimers();
    setLocationValid(false);
    setDirty(true);
}

void InputAdapterSystemGPS::locationManager_didChangeAuthorizationStatus(CLLocationManager*,
                                                                         CLAuthorizationStatus status)
{
    if (status != kCLAuthorizationStatusRestricted && status != kCLAuthorizationStatusDenied)
        return;
    BaseAutoreleasePool pool;
    BaseUserAlert::show(
        BaseString::stringWithCString("GPS Disabled"),
        BaseString::stringWithCString(
            "Location services are not enabled on your device or Pelindor is not authorized to access location "
            "services. Please enable location services settings and authorization in your device settings in order "
            "to use realtime functionalities."),
        nullptr);
}

InputAdapterSystemGPS::Values InputAdapterSystemGPS::values() const
{
    std::lock_guard guard(gpsLock_);
    return {altitude_, speed_, course_, movingAverageSpeedMps_, currentLocation_};
}

Ref<CLLocation> InputAdapterSystemGPS::currentLocation() const
{
    std::lock_guard guard(gpsLock_);
    return currentLocation_;
}

bool InputAdapterSystemGPS::updateManager(SensorsManager* manager)
{
    if (!dirty())
        return false;
    const Values v = values();
    manager->updateState([&](SensorsState& s) {
        s.speed = v.speed;
        s.course = v.course;
        s.altitude = v.altitude;
        if (v.location) {
            s.longitude = v.location->coordinate().longitude;
            s.latitude = v.location->coordinate().latitude;
            s.verticalAccuracy = v.location->verticalAccuracy();
            s.horizontalAccuracy = v.location->horizontalAccuracy();
            s.GPSTimestamp = v.location->timestampSeconds();
            s.isLocationValid = true;
        } else {
            s.longitude = s.latitude = 0;
            s.verticalAccuracy = 0;
            s.isLocationValid = false;
        }
        // An air-data source gives the better vertical speed.
        if (!s.isPressureValid) {
            s.setVerticalSpeed(v.movingAverageSpeedMps);
            s.isRateOfClimbValid = true;
        }
    });
    setDirty(false);
    return true;
}
