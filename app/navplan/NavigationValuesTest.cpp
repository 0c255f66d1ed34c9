#include "app/navplan/NavigationValues.h"

#include <gtest/gtest.h>

#include <string>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/AirportsDatabase.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/testing/ScreenHarness.h"

namespace {

constexpr double kNiceLat = 43.6584, kNiceLon = 7.2159;
// About 1.1 km and 5.6 km north of Nice: inside and outside the 2.5 NM of an airfield.
constexpr double kNear = kNiceLat + 0.01, kFar = kNiceLat + 0.05;

// A map whose nearby list the test sets.
class NearbyList : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return list; }
    void setCachedNearbyWaypoints(Ref<NSArray> waypoints) override { list = std::move(waypoints); }
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    Ref<NSArray> list;
};

Ref<NSMutableDictionary> waypoint(const char* identifier, int type, double latitude)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(record.get(), "waypoint_id", identifier);
    WaypointRecord::setInteger(record.get(), "waypoint_type", type);
    WaypointRecord::setDouble(record.get(), "waypoint_latitude", latitude);
    WaypointRecord::setDouble(record.get(), "waypoint_longitude", kNiceLon);
    return record;
}

class NavigationValuesTest : public ::testing::Test {
protected:
    NavigationValuesTest()
    {
        // A stand-in source hands the fixes over; the device GPS stays off.
        Ref<NSMutableArray> layout = NSMutableArray::arrayWithCapacity(2);
        layout->addObject(sourceEntry("InputAdapterAHRS_G_MINI", true, false));
        layout->addObject(sourceEntry("InputAdapterSystemGPS", false, true));
        storeSetting("locationSources", layout);
        sensors.makeManager();
        sensors.start();
        source.adapter()->connect(true);
        SensorsManager* manager = sensors.manager.get();
        AircraftPosition::setSource([manager](double& latitude, double& longitude, double& accuracy) {
            return manager->getLatitude(latitude, longitude, accuracy);
        });
        Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(2);
        nearby->addObject(waypoint("LFMN", 1, kNiceLat));
        nearby->addObject(waypoint("NICE", 12, kNear));  // a beacon, closer but no aerodrome
        map.list = nearby;
        MovingMapWaypoints::setShared(&map);
        screen = makeRef<NavigationValues>(manager, airports.get());
        navigation = makeRef<UINavigationController>(screen);
    }
    ~NavigationValuesTest() override
    {
        MovingMapWaypoints::setShared(nullptr);
        AircraftPosition::setSource(nullptr);
    }

    // The fix the sensors hold from now on.
    void aircraftAt(double latitude, bool valid = true)
    {
        fixLatitude = latitude;
        fixValid = valid;
    }

    // Seconds pass one at a time, the fix handed over again at each.
    void pass(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            source.adapter()->deliver([this](SensorsState& s) {
                s.latitude = fixLatitude;
                s.longitude = kNiceLon;
                s.horizontalAccuracy = 10;
                s.isLocationValid = fixValid;
            });
            sensors.run(1, 1);
        }
    }

    std::string nearest() const
    {
        const Ref<NSDictionary>& airfield = screen->nearestAirfield();
        return airfield ? WaypointRecord::text(airfield.get(), "waypoint_id") : std::string("none");
    }

    void show() { harness.show(navigation); }

    SensorsFixture sensors;
    FakeAdapterClass& source = sensors.addSource("InputAdapterAHRS_G_MINI");
    NearbyList map;
    Ref<AirportsDatabase> airports = makeRef<AirportsDatabase>(nullptr);
    // Made once the sensors manager is there.
    Ref<NavigationValues> screen;
    Ref<UINavigationController> navigation;
    ScreenHarness harness {UIDeviceProfile::phone(), &sensors.device};
    double fixLatitude = kNear;
    bool fixValid = true;
};

TEST_F(NavigationValuesTest, TheNearestAirfieldIsLookedForEveryMinuteWhileTheScreenIsShown)
{
    // Before the screen is shown nothing looks.
    aircraftAt(kNear);
    pass(120);
    EXPECT_EQ(nearest(), "none");

    show();
    struct Step {
        double latitude;
        bool valid;
        int seconds;
        const char* expected;
    };
    const Step steps[] = {
        {kNear, true, 59, "none"},  // the first look comes a minute after appearing
        {kNear, true, 1, "LFMN"},
        {kFar, true, 59, "LFMN"},   // kept until the next look
        {kFar, true, 1, "none"},    // no aerodrome within 2.5 NM
        {kNear, false, 60, "none"}, // no valid fix: none, however close
        {kNear, true, 60, "LFMN"},
    };
    int elapsed = 0;
    for (const Step& step : steps) {
        aircraftAt(step.latitude, step.valid);
        pass(step.seconds);
        elapsed += step.seconds;
        EXPECT_EQ(nearest(), step.expected) << "after " << elapsed << " s shown";
    }

    // Covered by another screen it stops looking and keeps the last airfield.
    navigation->pushViewController(makeRef<UIViewController>(), false);
    aircraftAt(kFar);
    pass(180);
    EXPECT_EQ(nearest(), "LFMN");
    // Back on screen, the looks start again a minute later.
    navigation->popViewControllerAnimated(false);
    pass(59);
    EXPECT_EQ(nearest(), "LFMN");
    pass(1);
    EXPECT_EQ(nearest(), "none");
}

TEST_F(NavigationValuesTest, SettingANextWaypointLooksAtOnce)
{
    aircraftAt(kNear);
    pass(1);
    screen->setNextWaypoint(waypoint("LFMD", 1, 43.5420));
    EXPECT_EQ(nearest(), "LFMN");
    EXPECT_EQ(WaypointRecord::text(screen->nextWaypoint().get(), "waypoint_id"), "LFMD");

    aircraftAt(kNear, false);
    pass(1);
    screen->setNextWaypoint(nullptr);
    EXPECT_EQ(nearest(), "none");
    EXPECT_FALSE(screen->nextWaypoint());
}

}  // namespace
