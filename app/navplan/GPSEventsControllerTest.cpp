#include "app/navplan/GPSEventsController.h"
#include "app/navplan/GPSEventsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/aerodata/AircraftPosition.h"
#include "app/navplan/AerodromesTestSupport.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/NavigationValues.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "tools/flight/FlightSimulator.h"

namespace {

using V = FlightLogValues;

// Records the events in the order they are told.
class RecordingDelegate : public GPSEventsController::Delegate {
public:
    void updateGPSAccurary(bool good) override { lastAccuracyGood = good; }
    void didReachTakeOffSpeed() override { events.push_back("take-off"); }
    void didReachLandingSpeed() override { events.push_back("landing"); }
    void didReachCruiseAltitude() override { events.push_back("cruise"); }
    void didApproachAnAirfield() override { events.push_back("approach"); }
    void eventsStateDidChange() override { ++stateChanges; }

    std::vector<std::string> events;
    bool lastAccuracyGood = false;
    int stateChanges = 0;
};

class GPSEventsControllerTest : public ::testing::Test {
protected:
    GPSEventsControllerTest()
    {
        detector->setDelegate(&delegate);
        detector->setTimeController(timeLog.get());
    }
    ~GPSEventsControllerTest() override { detector->setDelegate(nullptr); }

    // One position update.
    void step() { detector->didUpdateGPSInfo(); }

    std::shared_ptr<FakeInputs> inputs = std::make_shared<FakeInputs>();
    Ref<GPSEventsController> detector = makeRef<GPSEventsController>(inputs);
    Ref<TimeController> timeLog = TimeController::createTimerController();
    RecordingDelegate delegate;
};

TEST_F(GPSEventsControllerTest, ThresholdsDecideEachEvent)
{
    struct Case {
        const char* name;
        std::function<void(FakeInputs&, GPSEventsController&)> arrange;  // before the checked update
        std::function<void(FakeInputs&)> update;
        std::function<bool(const GPSEventsController&)> expected;
    } cases[] = {
        {"100 m horizontal accuracy is accepted", {}, [](FakeInputs& in) { in.horizontalAccuracy = 100, in.speedValue = 20; },
         [](const GPSEventsController& d) { return d.didReach40KtsNotified(); }},
        {"100.5 m is ignored: no check runs", {}, [](FakeInputs& in) { in.horizontalAccuracy = 100.5, in.speedValue = 20; },
         [](const GPSEventsController& d) { return !d.didReach40KtsNotified() && !d.startMovingNotified(); }},
        {"-1 m is ignored", {}, [](FakeInputs& in) { in.horizontalAccuracy = -1, in.speedValue = 20; },
         [](const GPSEventsController& d) { return !d.didReach40KtsNotified(); }},
        {"no valid fix is ignored", {}, [](FakeInputs& in) { in.valid = false, in.speedValue = 20; },
         [](const GPSEventsController& d) { return !d.didReach40KtsNotified(); }},
        {"0.99 m/s is not moving", {}, [](FakeInputs& in) { in.speedValue = 0.99; },
         [](const GPSEventsController& d) { return !d.startMovingNotified(); }},
        {"1.0 m/s is moving", {}, [](FakeInputs& in) { in.speedValue = 1.0; },
         [](const GPSEventsController& d) { return d.startMovingNotified(); }},
        {"15.43 m/s is a take-off", {}, [](FakeInputs& in) { in.speedValue = 15.43; },
         [](const GPSEventsController& d) { return d.didReach40KtsNotified(); }},
        {"15.42 m/s is not", {}, [](FakeInputs& in) { in.speedValue = 15.42; },
         [](const GPSEventsController& d) { return !d.didReach40KtsNotified(); }},
        {"12.86 m/s is not a landing", [](FakeInputs& in, GPSEventsController& d) { in.speedValue = 20, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.speedValue = 12.86; },
         [](const GPSEventsController& d) { return d.didReach40KtsNotified() && !d.didSlowDownBelow30KtsNotified(); }},
        {"12.85 m/s with no ground known is a landing",
         [](FakeInputs& in, GPSEventsController& d) { in.speedValue = 20, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.speedValue = 12.85, in.altitudeValue = 2000; },
         [](const GPSEventsController& d) {
             return !d.didReach40KtsNotified() && d.didSlowDownBelow30KtsNotified() && d.startAltitude() == 2000;
         }},
        {"100 m over the ground needs an airport here",
         [](FakeInputs& in, GPSEventsController& d) { in.speedValue = 20, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.speedValue = 5, in.ground = 400, in.altitudeValue = 500; },
         [](const GPSEventsController& d) { return d.didReach40KtsNotified() && !d.didSlowDownBelow30KtsNotified(); }},
        {"with the airport it lands",
         [](FakeInputs& in, GPSEventsController& d) { in.speedValue = 20, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.speedValue = 5, in.ground = 400, in.altitudeValue = 500, in.hasAirfield = in.airportHere = true; },
         [](const GPSEventsController& d) { return d.didSlowDownBelow30KtsNotified(); }},
        {"99 m over the ground lands anywhere",
         [](FakeInputs& in, GPSEventsController& d) { in.speedValue = 20, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.speedValue = 5, in.ground = 401, in.altitudeValue = 500; },
         [](const GPSEventsController& d) { return d.didSlowDownBelow30KtsNotified(); }},
        {"the first good altitude only becomes the start altitude", {},
         [](FakeInputs& in) { in.altitudeValue = 800; },
         [](const GPSEventsController& d) { return d.startAltitude() == 800 && !d.didReach1000ftNotified(); }},
        {"305 m above the start is cruise", [](FakeInputs& in, GPSEventsController& d) { in.altitudeValue = 100, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.altitudeValue = 405; },
         [](const GPSEventsController& d) { return d.didReach1000ftNotified(); }},
        {"304.9 m is not", [](FakeInputs& in, GPSEventsController& d) { in.altitudeValue = 100, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.altitudeValue = 404.9; },
         [](const GPSEventsController& d) { return !d.didReach1000ftNotified(); }},
        {"72 m vertical accuracy skips the altitude, not the speed",
         [](FakeInputs& in, GPSEventsController& d) { in.altitudeValue = 100, d.didUpdateGPSInfo(); },
         [](FakeInputs& in) { in.altitudeValue = 1000, in.verticalAccuracy = 72, in.speedValue = 16; },
         [](const GPSEventsController& d) { return !d.didReach1000ftNotified() && d.didReach40KtsNotified(); }},
        {"a fix during a replay changes nothing", {},
         [](FakeInputs& in) { in.replay = true, in.speedValue = 20, in.latitude = 47; },
         [](const GPSEventsController& d) {
             return !d.didReach40KtsNotified() && d.startAltitude() == GPSEventsController::kUnsetAltitude &&
                    V::doubleIn(d.persistentState().get(), "latitude") == 0;
         }},
        {"without an airfield, 3000 m after take-off and under 150 m is an approach",
         [](FakeInputs& in, GPSEventsController& d) {
             in.altitudeValue = 1000, d.didUpdateGPSInfo();  // start altitude
             in.speedValue = 50, d.didUpdateGPSInfo();        // take-off
             in.latitude += 0.0271, d.didUpdateGPSInfo();     // about 3013 m
         },
         [](FakeInputs& in) { in.altitudeValue = 149, in.latitude += 0.0001; },
         [](const GPSEventsController& d) { return d.didApproachForLandingNotified(); }},
        {"at 3000 m or less it is not",
         [](FakeInputs& in, GPSEventsController& d) {
             in.altitudeValue = 1000, d.didUpdateGPSInfo();
             in.speedValue = 50, d.didUpdateGPSInfo();
             in.latitude += 0.0260, d.didUpdateGPSInfo();  // about 2891 m
         },
         [](FakeInputs& in) { in.altitudeValue = 149, in.latitude += 0.0001; },
         [](const GPSEventsController& d) { return !d.didApproachForLandingNotified(); }},
    };
    for (const Case& c : cases) {
        auto in = std::make_shared<FakeInputs>();
        auto d = makeRef<GPSEventsController>(in);
        d->setTimeController(timeLog.get());
        if (c.arrange)
            c.arrange(*in, *d);
        c.update(*in);
        d->didUpdateGPSInfo();
        EXPECT_TRUE(c.expected(*d)) << c.name;
    }
}

TEST_F(GPSEventsControllerTest, WithoutATimeLogOnlyThePositionAndDistanceMove)
{
    detector->setTimeController(nullptr);
    inputs->speedValue = 40;
    step();
    EXPECT_FALSE(detector->startMovingNotified());
    EXPECT_FALSE(detector->didReach40KtsNotified());
    EXPECT_DOUBLE_EQ(V::doubleIn(detector->persistentState().get(), "latitude"), 46);
    EXPECT_TRUE(delegate.lastAccuracyGood);
}

TEST_F(GPSEventsControllerTest, TheScriptedLoopFlightGivesEveryEventInOrderAndItsAirborneLength)
{
    const FlightPlan plan = FlightPlan::synthetic();
    const std::vector<FlightSample> samples = FlightSimulator::fly(plan, 1.6e9, 1.0);
    inputs->hasAirfield = true;
    inputs->airfieldLat = plan.aerodrome.latitude;
    inputs->airfieldLon = plan.aerodrome.longitude;
    inputs->airfieldElevation = plan.aerodrome.elevation;
    inputs->horizontalAccuracy = 4.5;
    inputs->verticalAccuracy = 6.75;

    std::vector<std::string> phases;
    double airborne = 0;
    const FlightSample* previous = nullptr;
    bool moving = false, stopped = false;
    for (const FlightSample& sample : samples) {
        inputs->latitude = sample.latitude;
        inputs->longitude = sample.longitude;
        inputs->altitudeValue = sample.altitude;
        inputs->speedValue = sample.speed;
        const bool wasAirborne = detector->didReach40KtsNotified();
        const std::size_t told = delegate.events.size();
        step();
        if (wasAirborne && previous)
            airborne += SensorsGeodesy::calcDistanceInMetersFromLon(previous->longitude, previous->latitude,
                                                                    sample.longitude, sample.latitude);
        if (detector->startMovingNotified() && !moving)
            phases.push_back("moving"), moving = true;
        phases.insert(phases.end(), delegate.events.begin() + static_cast<long>(told), delegate.events.end());
        if (detector->didStopNotified() && !stopped)
            phases.push_back("stop"), stopped = true;
        previous = &sample;
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"moving", "take-off", "cruise", "approach", "landing", "stop"}));
    EXPECT_GT(detector->flownDistance(), 50000) << "the loop is tens of kilometres long";
    EXPECT_NEAR(detector->flownDistance(), airborne, 1e-6 * airborne);
    EXPECT_DOUBLE_EQ(inputs->distanceShown, detector->flownDistance());
    EXPECT_GT(delegate.stateChanges, 0);
}

TEST_F(GPSEventsControllerTest, StateRoundTripsAndARestoredFlightKeepsCountingFromItsPosition)
{
    inputs->speedValue = 30;
    step();
    inputs->latitude = 46.01;
    step();
    const double flown = detector->flownDistance();
    ASSERT_GT(flown, 1000);
    Ref<NSMutableDictionary> state = detector->persistentState();
    EXPECT_EQ(state->count(), 11u);

    inputs->latitude = 46.02;
    auto restored = makeRef<GPSEventsController>(inputs);
    restored->setPersistentState(state.get());
    EXPECT_TRUE(restored->didReach40KtsNotified());
    restored->didUpdateGPSInfo();
    EXPECT_NEAR(restored->flownDistance(), 2 * flown, 1);

    restored->resetAll();
    Ref<NSMutableDictionary> cleared = restored->persistentState();
    EXPECT_FALSE(V::boolIn(cleared.get(), "didReach40KtsNotified"));
    EXPECT_EQ(V::doubleIn(cleared.get(), "startAltitude"), GPSEventsController::kUnsetAltitude);
    EXPECT_EQ(V::doubleIn(cleared.get(), "flownDistance"), 0);

    // A missing key reads as false or 0.
    restored->setPersistentState(nullptr);
    EXPECT_EQ(restored->startAltitude(), 0);
}

TEST_F(GPSEventsControllerTest, PositionNotificationsDriveTheDetectorAndItNeverTouchesTheTimeLog)
{
    inputs->speedValue = 20;
    NSNotificationCenter::defaultCenter()->postNotificationName(
        nsString(SensorsManager::kLocationDidUpdateNotification), nullptr, nullptr);
    EXPECT_TRUE(detector->didReach40KtsNotified());
    inputs->speedValue = 0;
    NSNotificationCenter::defaultCenter()->postNotificationName(
        nsString(SensorsManager::kLocationDidUpdateNotification), nullptr, nullptr);
    EXPECT_TRUE(detector->didSlowDownBelow30KtsNotified());
    EXPECT_FALSE(timeLog->blockOffDate());
    EXPECT_FALSE(timeLog->takeOffDate());
    EXPECT_FALSE(timeLog->landingDate());
    EXPECT_EQ(timeLog->landingCount(), 0);
    EXPECT_FALSE(detector->blockTimesEnabled());
    EXPECT_FALSE(detector->flightTimesEnabled());
}

// The application's inputs: the flight information screen keeps the distance
// flown and the nearest airfield; the aerodrome database finds the airfield
// under the aircraft.
TEST(GPSEventsApplicationInputsTest, ScreenAndAerodromeDatabaseAnswerTheDetector)
{
    constexpr double kNiceLat = 43.6584, kNiceLon = 7.2159;
    TemporaryDevice device;
    TestAerodromes aerodromes(device, {{"LFMN", 1, kNiceLat, kNiceLon, false, "Nice"},
                                       {"NICE", 12, kNiceLat + 0.01, kNiceLon, false, "Nice VOR"}});
    NavigationValues* screen = NavigationValues::sharedController();
    struct Afterwards {
        NavigationValues* screen;
        ~Afterwards()
        {
            screen->setDistanceFlown(0);
            screen->setNearestAirfield(nullptr);
            AircraftPosition::setSource(nullptr);
        }
    } afterwards {screen};
    std::shared_ptr<GPSEventsController::Inputs> inputs =
        GPSEventsController::Inputs::application(screen, aerodromes.database());

    inputs->setDistanceFlown(1234.5);
    EXPECT_DOUBLE_EQ(screen->distanceFlown(), 1234.5);
    screen->setNearestAirfield(nullptr);
    EXPECT_FALSE(inputs->nearestAirfield());
    Ref<NSMutableDictionary> airfield = NSMutableDictionary::dictionaryWithCapacity(1);
    screen->setNearestAirfield(airfield);
    EXPECT_EQ(inputs->nearestAirfield().get(), airfield.get());

    const auto aircraftAt = [](double latitude) {
        AircraftPosition::setSource([latitude](double& lat, double& lon, double& accuracy) {
            lat = latitude;
            lon = kNiceLon;
            accuracy = 5;
            return true;
        });
    };
    const struct {
        double latitude;
        const char* expected;
    } cases[] = {{kNiceLat + 0.02, "LFMN"}, {kNiceLat + 0.05, "nil"}, {kNiceLat - 0.01, "LFMN"}};
    for (const auto& c : cases) {
        aircraftAt(c.latitude);
        Ref<NSDictionary> here = inputs->findAirportAtCurrentPosition();
        EXPECT_EQ(here ? V::stringIn(here.get(), "waypoint_id")->text() : std::string("nil"), c.expected)
            << c.latitude;
    }
}

}  // namespace
