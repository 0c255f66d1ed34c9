#pragma once

#include <memory>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class AirportsDatabase;
class NavigationValues;
class TimeController;

// Derives the phases of the current flight from the position updates:
// moving, take-off (30 kt), cruise (305 m over the start altitude), approach
// (within 4630 m of an airfield and under 150 m above it, after 3000 m of
// flight), landing (below 25 kt) and stop; and keeps the distance flown while
// airborne. It never writes the time log: the flags are kept, persisted
// ("eventsstate" of the flight state) and told to the delegate. Main thread.
class GPSEventsController : public NSObject {
public:
    static constexpr double kUnsetAltitude = -9999.0;

    // What the detector reads: the sensors hub, the flight information
    // screen (nearest airfield, distance flown) and the aerodrome database.
    class Inputs {
    public:
        virtual ~Inputs() = default;
        virtual bool isReplay() const = 0;
        virtual bool getLatitude(double& latitude, double& longitude, double& accuracy) const = 0;
        virtual bool getAltitude(double& accuracy, double& altitude, bool& isFromPressure) = 0;
        virtual double altitude() const = 0;
        // The airspeed when valid, else the ground speed, m/s.
        virtual double speed() const = 0;
        // Metres; -9999 or below when unknown.
        virtual double groundElevation() const = 0;
        // The nearest airfield with "current_distance" (metres) and
        // "waypoint_elevation" (feet); nil when none.
        virtual Ref<NSDictionary> nearestAirfield() const = 0;
        virtual void setDistanceFlown(double metres) = 0;
        // The nearest airfield within 4630 m of the aircraft, nil when none.
        virtual Ref<NSDictionary> findAirportAtCurrentPosition() const = 0;

        // The shared sensors hub, the given flight information screen and
        // aerodrome database (borrowed), or the shared ones where null.
        static std::shared_ptr<Inputs> application(NavigationValues* values = nullptr,
                                                   AirportsDatabase* airports = nullptr);
    };

    // What the detector tells its owner.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void updateGPSAccurary(bool good) = 0;
        virtual void didReachTakeOffSpeed() = 0;
        virtual void didReachLandingSpeed() = 0;
        virtual void didReachCruiseAltitude() = 0;
        virtual void didApproachAnAirfield() = 0;
        // The persistent state changed.
        virtual void eventsStateDidChange() = 0;
    };

    // Observes "locationDidUpdate" and "UnitsChanged"; evaluates once 0.25 s later.
    explicit GPSEventsController(std::shared_ptr<Inputs> inputs = Inputs::application());
    ~GPSEventsController() override;
    GPSEventsController(const GPSEventsController&) = delete;
    GPSEventsController& operator=(const GPSEventsController&) = delete;

    // One evaluation step.
    void didUpdateGPSInfo();
    void checkAltitudeEvents();
    void checkMovementEvent();
    void checkSpeedEvent();
    void reloadSettings();
    void resetAll();

    // The eleven entries of "eventsstate".
    Ref<NSMutableDictionary> persistentState() const;
    void setPersistentState(const NSDictionary* state);

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    void setTimeController(TimeController* controller);
    Inputs& inputs() const { return *inputs_; }

    bool blockTimesEnabled() const { return blockTimesEnabled_; }
    bool flightTimesEnabled() const { return flightTimesEnabled_; }
    bool startMovingNotified() const { return startMovingNotified_; }
    bool didReach40KtsNotified() const { return didReach40KtsNotified_; }
    bool didReach1000ftNotified() const { return didReach1000ftNotified_; }
    bool didApproachForLandingNotified() const { return didApproachForLandingNotified_; }
    bool didSlowDownBelow30KtsNotified() const { return didSlowDownBelow30KtsNotified_; }
    bool didStopNotified() const { return didStopNotified_; }
    double startAltitude() const { return startAltitude_; }
    double flownDistance() const { return flownDistance_; }
    double flownDistanceFromLastTakeOff() const { return flownDistanceFromLastTakeOff_; }

private:
    void changed();

    std::shared_ptr<Inputs> inputs_;
    Delegate* delegate_ = nullptr;
    Ref<TimeController> timeController_;
    Ref<NSTimer> firstStep_;

    bool blockTimesEnabled_ = false;
    bool flightTimesEnabled_ = false;
    bool startMovingNotified_ = false;
    bool didReach40KtsNotified_ = false;
    bool didReach400ftNotified_ = false;
    bool didReach1000ftNotified_ = false;
    bool didApproachForLandingNotified_ = false;
    bool didSlowDownBelow30KtsNotified_ = false;
    bool didStopNotified_ = false;
    double startAltitude_ = kUnsetAltitude;
    double longitude_ = 0;
    double latitude_ = 0;
    double flownDistance_ = 0;
    double flownDistanceFromLastTakeOff_ = 0;
};
