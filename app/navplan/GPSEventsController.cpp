/*
 * Derives flight events from position, altitude and speed, and reports most of them to the
 * delegate. Each location notification runs `didUpdateGPSInfo`, which filters the fix, adds up the
 * distance and then runs the altitude, movement and speed checks in that order. The flags are the
 * shared state: each marks an event as already seen, and reaching take-off speed re-arms those of
 * the next flight phase. `persistentState` and `setPersistentState` carry flags, position and
 * distances across a restart. Inputs hides the data sources behind an interface.
 */
#include "app/navplan/GPSEventsController.h"

#include <cmath>

#include "app/aerodata/AirportsDatabase.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/NavigationValues.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsManager.h"
#include "app/common/SettingKeys.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

using V = FlightLogValues;

constexpr double kMaximumHorizontalAccuracy = 100;  // metres, included
constexpr double kMaximumVerticalAccuracy = 72;     // metres, excluded
constexpr double kCruiseClimb = 305;                // metres over the start altitude
constexpr double kApproachDistance = 3000;          // metres flown since take-off, exceeded
constexpr double kAirfieldRange = 4630;             // metres, excluded
constexpr double kApproachHeight = 150;             // metres over the airfield, excluded
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kTakeOffSpeed = 15.43;  // m/s (30 kt), included
// Lying 2.57 m/s under the take-off speed, this leaves a band in which neither event fires, so a
// speed wavering around one limit does not alternate between them.
constexpr double kLandingSpeed = 12.86;  // m/s (25 kt), excluded
constexpr double kLandingHeight = 100;   // metres over the ground from which an airport must be there

// The shared sensors hub, the flight information screen and the aerodrome database.
class ApplicationInputs : public GPSEventsController::Inputs {
public:
    // Either pointer may be null, which selects the shared object; one that is passed is not owned
    // and must outlive this object.
    ApplicationInputs(NavigationValues* values, AirportsDatabase* airports) : values_(values), airports_(airports) {}

    bool isReplay() const override { return hub()->isReplay(); }
    bool getLatitude(double& latitude, double& longitude, double& accuracy) const override
    {
        return hub()->getLatitude(latitude, longitude, accuracy);
    }
    bool getAltitude(double& accuracy, double& altitude, bool& isFromPressure) override
    {
        return hub()->getAltitude(accuracy, altitude, isFromPressure);
    }
    double altitude() const override { return hub()->altitude(); }
    double speed() const override { return hub()->speed(); }
    double groundElevation() const override { return hub()->groundElevation(); }
    Ref<NSDictionary> nearestAirfield() const override { return values()->nearestAirfield(); }
    void setDistanceFlown(double metres) override { values()->setDistanceFlown(metres); }
    Ref<NSDictionary> findAirportAtCurrentPosition() const override
    {
        return airports()->findAirportAtCurrentPosition();
    }

private:
    static SensorsManager* hub() { return SensorsManager::sharedManager(); }
    // The shared ones are asked for only when used.
    NavigationValues* values() const { return values_ ? values_ : NavigationValues::sharedController(); }
    AirportsDatabase* airports() const { return airports_ ? airports_ : AirportsDatabase::sharedDatabase(); }

    NavigationValues* values_;
    AirportsDatabase* airports_;
};

}  // namespace

std::shared_ptr<GPSEventsController::Inputs> GPSEventsController::Inputs::application(NavigationValues* values,
                                                                                    AirportsDatabase* airports)
{
    return std::make_shared<ApplicationInputs>(values, airports);
}

GPSEventsController::GPSEventsController(std::shared_ptr<Inputs> inputs) : inputs_(std::move(inputs))
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this, [this](NSNotification*) { didUpdateGPSInfo(); },
        nsString(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { reloadSettings(); }, nsString(SettingKeys::kUnitsChangedNotification).get(),
        nullptr);
    // Runs one step shortly after construction without waiting for a location notification.
    firstStep_ = NSTimer::scheduledTimerWithTimeInterval(0.25, false, [this](NSTimer*) {
        // Cleared so that the destructor does not invalidate a timer that has already fired.
        firstStep_ = nullptr;
        didUpdateGPSInfo();
    });
}

GPSEventsController::~GPSEventsController()
{
    // The observer blocks and the timer block hold a raw `this`, so they must be detached before
    // the object goes away.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (firstStep_)
        firstStep_->invalidate();
}

void GPSEventsController::setTimeController(TimeController* controller)
{
    // While none is set, `didUpdateGPSInfo` still stores positions but skips the three event
    // checks.
    timeController_ = controller;
}

void GPSEventsController::changed()
{
    if (delegate_)
        delegate_->eventsStateDidChange();
}

void GPSEventsController::didUpdateGPSInfo()
{
    if (inputs_->isReplay())
        return;
    double latitude = 0, longitude = 0, accuracy = 0;
    if (!inputs_->getLatitude(latitude, longitude, accuracy))
        return;
    // A rejected fix leaves the stored position alone, so the next accepted one measures its
    // distance from the last good fix. An accuracy of 100 passes, 101 does not.
    if (accuracy > kMaximumHorizontalAccuracy || accuracy < 0)
        return;
    // Distance counts only between take-off and landing speed. The flag is set later in the step,
    // in `checkSpeedEvent`, so the first stretch added starts at the fix where take-off was
    // detected.
    if (didReach40KtsNotified_) {
        flownDistance_ += SensorsGeodesy::calcDistanceInMetersFromLon(longitude_, latitude_, longitude, latitude);
        inputs_->setDistanceFlown(flownDistance_);
    }
    longitude_ = longitude;
    latitude_ = latitude;
    if (timeController_) {
        // The speed check comes last, so the flags it changes affect the other two checks from the
        // next fix on.
        checkAltitudeEvents();
        checkMovementEvent();
        checkSpeedEvent();
    }
    changed();
    if (delegate_)
        delegate_->updateGPSAccurary(accuracy < 150);
}

void GPSEventsController::checkAltitudeEvents()
{
    double accuracy = 0, altitude = 0;
    bool fromPressure = false;
    (void)inputs_->getAltitude(accuracy, altitude, fromPressure);
    if (accuracy < 0 || accuracy >= kMaximumVerticalAccuracy)
        return;
    // The first usable altitude only becomes the reference for the climb; no event is tested on
    // that fix.
    if (startAltitude_ == kUnsetAltitude) {
        startAltitude_ = altitude;
        return;
    }
    // With a start altitude of 120 m this fires from 425 m. The flag then blocks repeats until the
    // next take-off clears it.
    if (!didReach1000ftNotified_ && altitude - startAltitude_ >= kCruiseClimb) {
        didReach1000ftNotified_ = true;
        if (delegate_)
            delegate_->didReachCruiseAltitude();
    }
    // Measured from the last take-off, so that the departure itself is not taken for an approach:
    // with 5000 m already flown at take-off, the total must exceed 8000 m.
    if (didApproachForLandingNotified_ || flownDistance_ - flownDistanceFromLastTakeOff_ <= kApproachDistance)
        return;
    const Ref<NSDictionary> airfield = inputs_->nearestAirfield();
    if (V::doubleIn(airfield.get(), "current_distance") >= kAirfieldRange)
        return;
    // The elevation is divided into metres to match the altitude: 1000 ft becomes about 304.8 m,
    // so the event fires below about 454.8 m.
    const double elevation = V::doubleIn(airfield.get(), "waypoint_elevation") / kFeetPerMetre;
    if (altitude - elevation < kApproachHeight) {
        didApproachForLandingNotified_ = true;
        if (delegate_)
            delegate_->didApproachAnAirfield();
    }
}

void GPSEventsController::checkMovementEvent()
{
    // Rounding down makes speeds under 1 m/s count as standing, so 0.9 is no movement and 1.0 is.
    if (std::floor(inputs_->speed()) > 0) {
        startMovingNotified_ = true;
    } else if (startMovingNotified_ && didSlowDownBelow30KtsNotified_ && !didStopNotified_) {
        // Needs earlier movement and a detected landing. The stop is only recorded in the flag;
        // the delegate gets no call of its own for it.
        didStopNotified_ = true;
    }
}

void GPSEventsController::checkSpeedEvent()
{
    const double speed = inputs_->speed();
    const double ground = inputs_->groundElevation();
    // A ground elevation of -9999 or less counts as unknown; the height is then 0 and the landing
    // test below does not ask for an airport.
    const double height = ground > -9999 ? inputs_->altitude() - ground : 0;
    if (!didReach40KtsNotified_ && speed >= kTakeOffSpeed) {
        didReach40KtsNotified_ = true;
        // Re-arms the landing, approach and climb events for the flight now starting.
        didSlowDownBelow30KtsNotified_ = false;
        didApproachForLandingNotified_ = false;
        didReach1000ftNotified_ = false;
        flownDistanceFromLastTakeOff_ = flownDistance_;
        if (delegate_)
            delegate_->didReachTakeOffSpeed();
    } else if (didReach40KtsNotified_ && !didSlowDownBelow30KtsNotified_ && speed < kLandingSpeed) {
        // Slow flight well above the ground is not a landing unless an airport is found here:
        // altitude 650 m over ground at 500 m gives 150 m, so one is required. Returning leaves
        // the flags as they are, and the next fix tests again.
        if (height >= kLandingHeight && !inputs_->findAirportAtCurrentPosition())
            return;
        didSlowDownBelow30KtsNotified_ = true;
        // The next climb is measured from the landing altitude, not from that of the previous
        // departure.
        startAltitude_ = inputs_->altitude();
        // Stops the distance count and lets the next take-off be detected.
        didReach40KtsNotified_ = false;
        if (delegate_)
            delegate_->didReachLandingSpeed();
    }
}

void GPSEventsController::reloadSettings()
{
    blockTimesEnabled_ = false;
    flightTimesEnabled_ = false;
}

void GPSEventsController::resetAll()
{
    reloadSettings();
    startMovingNotified_ = didReach40KtsNotified_ = didReach400ftNotified_ = didReach1000ftNotified_ = false;
    didApproachForLandingNotified_ = didSlowDownBelow30KtsNotified_ = didStopNotified_ = false;
    // The unset mark makes the next usable altitude the new reference in `checkAltitudeEvents`.
    startAltitude_ = kUnsetAltitude;
    longitude_ = latitude_ = flownDistance_ = flownDistanceFromLastTakeOff_ = 0;
    changed();
}

Ref<NSMutableDictionary> GPSEventsController::persistentState() const
{
    // The keys must match those in `setPersistentState` exactly, since a key not found there reads
    // silently as false or 0.
    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(11);
    V::putBool(state.get(), "startMovingNotified", startMovingNotified_);
    V::putBool(state.get(), "didReach40KtsNotified", didReach40KtsNotified_);
    V::putBool(state.get(), "didReach400ftNotified", didReach400ftNotified_);
    V::putBool(state.get(), "didReach1000ftNotified", didReach1000ftNotified_);
    V::putBool(state.get(), "didSlowDownBelow30KtsNotified", didSlowDownBelow30KtsNotified_);
    V::putBool(state.get(), "didStopNotified", didStopNotified_);
    // A start altitude not yet taken is written as the `kUnsetAltitude` value itself, so no
    // separate flag is needed for it.
    V::putDouble(state.get(), "startAltitude", startAltitude_);
    V::putDouble(state.get(), "longitude", longitude_);
    V::putDouble(state.get(), "latitude", latitude_);
    V::putDouble(state.get(), "flownDistance", flownDistance_);
    V::putDouble(state.get(), "flownDistanceFromLastTakeOff", flownDistanceFromLastTakeOff_);
    return state;
}

void GPSEventsController::setPersistentState(const NSDictionary* state)
{
    startMovingNotified_ = V::boolIn(state, "startMovingNotified");
    didReach40KtsNotified_ = V::boolIn(state, "didReach40KtsNotified");
    didReach400ftNotified_ = V::boolIn(state, "didReach400ftNotified");
    didReach1000ftNotified_ = V::boolIn(state, "didReach1000ftNotified");
    didSlowDownBelow30KtsNotified_ = V::boolIn(state, "didSlowDownBelow30KtsNotified");
    didStopNotified_ = V::boolIn(state, "didStopNotified");
    startAltitude_ = V::doubleIn(state, "startAltitude");
    longitude_ = V::doubleIn(state, "longitude");
    latitude_ = V::doubleIn(state, "latitude");
    flownDistance_ = V::doubleIn(state, "flownDistance");
    flownDistanceFromLastTakeOff_ = V::doubleIn(state, "flownDistanceFromLastTakeOff");
    // Called after the last field is set, so the delegate never sees a half-restored state.
    changed();
}
