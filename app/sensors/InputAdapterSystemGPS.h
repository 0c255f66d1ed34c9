#pragma once

#include <mutex>
#include <random>

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "platform/foundation/NSTimer.h"
#include "platform/location/CLLocationManager.h"

// The device's own position from the location service. It keeps the newest
// fix and glides from the previous fix to it in fifteen steps of 1/15 s, so
// the displayed values move smoothly instead of jumping once a second, and
// derives a vertical speed from the altitude once a second. Fixes, failures
// and both timers run on the main thread; updateManager on the sensors
// thread. The fix and the glided values are read and written under gpsLock,
// so the manager always takes one consistent set.
class InputAdapterSystemGPS : public InputAdapterAbstract, private CLLocationManagerDelegate {
public:
    static constexpr double kSmoothInterval = 1.0 / 15;
    static constexpr double kVerticalSpeedInterval = 1.0;

    // What the manager is handed: the glided values and the fix.
    // Where synthetic fixes fall: longitude x, latitude y, in degrees.
    struct Region {
        float x = -180, y = -90, width = 360, height = 180;
    };

    struct Values {
        double altitude = 0, speed = 0, course = 0;
        double movingAverageSpeedMps = 0;
        Ref<CLLocation> location;
    };

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterSystemGPS> sharedAdapter();

    InputAdapterSystemGPS();
    ~InputAdapterSystemGPS() override;

    void resetValues() override;
    [[nodiscard]] bool updateManager(SensorsManager* manager) override;
    Values values() const;
    Ref<CLLocation> currentLocation() const;

    Region stressTestRegion() const;
    void setStressTestRegion(Region region);
    // Synthetic-fix mode: the location service is let go and a random fix
    // inside the region comes every second, for load tests.
    void runStressTest();

    // The position between an old and a new angle at t in [0, 1], the short
    // way across north, in [0, 360) once it crosses.
    static double blendAngle(double oldAngle, double newAngle, double t);

private:
    bool _startAdapter() override;
    bool _stopAdapter() override;

    void locationManager_didUpdateToLocation(CLLocationManager*, CLLocation* newLocation, CLLocation*) override;
    void locationManager_didFailWithError(CLLocationManager*, NSError*) override;
    void locationManager_didChangeAuthorizationStatus(CLLocationManager*, CLAuthorizationStatus status) override;

    void newFix(CLLocation* fix);
    void smoothTick();
    void verticalSpeedTick();
    void stopTimers();
    void stressTestTick();

    Ref<CLLocationManager> gps_;  // nil in synthetic-fix mode
    std::minstd_rand random_ {std::random_device {}()};
    mutable std::mutex gpsLock_;
    // Under gpsLock_.
    Ref<CLLocation> currentLocation_;
    double altitudeF_[3] = {}, speedF_[3] = {}, courseF_[3] = {};
    // The glide's position between the two newest fixes, in fifteenths:
    // 0 at a new fix, at rest on the newest once past 15.
    int stepIndex_ = 16;
    double altitude_ = 0, speed_ = 0, course_ = 0;
    double movingAverageSpeedMps_ = 0;
    double previousAltitude_ = 0;
    // Main thread.
    Ref<NSTimer> smoothTimer_, verticalSpeedTimer_, stressTestTimer_;
    Region stressTestRegion_;
};
