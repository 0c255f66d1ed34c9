/*
 * Drives the route screen with simulated fixes and checks which waypoint it flies to and the
 * figures it computes. The fixture feeds one sensor source, through the manager, to a screen that
 * edits a route of its own, so each test starts with no plan. A test hands over a plan, moves the
 * aircraft with fly() and then reads the current leg and the computed figures. The fixes must come
 * after the screen's view() call in the fixture's constructor, because that is when it starts to
 * follow them.
 */
#include "app/navplan/ActiveNavPlan.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/navplan/NavPlanTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr double kLatitude = 46.0, kLongitude = 7.0;

// A point at a distance (metres) due north of another latitude.
double northOf(double latitude, double metres)
{
    // The geodesy call returns its point through the first two arguments and takes longitude
    // before latitude, both in its results and in its start point. The 0 after the distance is the
    // bearing, north, so only the latitude is kept.
    double longitude = 0, result = 0;
    SensorsGeodesy::longitude(longitude, result, metres, 0, kLongitude, latitude);
    return result;
}

// The figure stored under a key, or -12345 when it is absent or not a number. That value is far
// from each distance, angle and time expected here, so a missing figure fails the comparison
// instead of passing as 0.
double number(NSObject* figures, const char* key)
{
    auto* dictionary = dynamic_cast<NSDictionary*>(figures);
    Ref<NSObject> value = NavPlanRecord::object(dictionary, key);
    auto* n = dynamic_cast<NSNumber*>(value.get());
    return n ? n->doubleValue() : -12345;
}

// Tells a figure that is left out from one that is 0, such as a bearing due north.
bool has(NSObject* figures, const char* key)
{
    return NavPlanRecord::object(dynamic_cast<NSDictionary*>(figures), key) != nullptr;
}

class ActiveNavPlanTest : public ::testing::Test {
protected:
    ActiveNavPlanTest()
    {
        // The settings are stored before the manager and the screen are made, so both start with
        // them in place. The first entry names the same adapter as the source member, which is the
        // one that delivers the fixes.
        Ref<NSMutableArray> layout = NSMutableArray::arrayWithCapacity(2);
        layout->addObject(sourceEntry("InputAdapterAHRS_G_MINI", true, false));
        layout->addObject(sourceEntry("InputAdapterSystemGPS", false, true));
        storeSetting("locationSources", layout);
        storeSetting("mapMode", NSNumber::numberWithLongLong(1));  // true angles
        sensors.makeManager();
        sensors.start();
        source.adapter()->connect(true);
        screen = makeRef<ActiveNavPlan>(route, sensors.manager.get());
        screen->view();  // follows the fixes from now on
    }
    // The angles' setting is the process's: the next test starts without it.
    ~ActiveNavPlanTest() override
    {
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(NSString::stringWithUTF8String("mapMode").get());
    }

    // The aircraft is there at this speed from the next fix on.
    void fly(double latitude, double speed)
    {
        // Longitude stays at that of the waypoints, so the aircraft moves along one meridian and
        // the bearings expected are 0. The sensors then run, so the screen has taken the fix by
        // the time this returns.
        source.adapter()->deliver([latitude, speed](SensorsState& s) {
            s.latitude = latitude;
            s.longitude = kLongitude;
            s.horizontalAccuracy = 10;
            s.speed = speed;
            s.isLocationValid = true;
        });
        sensors.run(2, 1);
    }

    // A plan of waypoints due north of the aircraft at these latitudes.
    Ref<NSMutableDictionary> planThrough(const std::vector<double>& latitudes)
    {
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        // Five names, so a plan here can have at most five waypoints.
        const char* names[] = {"A", "B", "C", "D", "E"};
        for (std::size_t i = 0; i < latitudes.size(); ++i)
            legsOf(plan.get())->addObject(waypointRecord(names[i], latitudes[i], kLongitude));
        return plan;
    }

    // The pointer is borrowed from the computed legs and is not kept: the tests ask again for each
    // check, as a new fix changes the figures.
    NSObject* figures(std::size_t index) const { return screen->computedLegs()->objectAtIndex(index).get(); }

    SensorsFixture sensors;
    FakeAdapterClass& source = sensors.addSource("InputAdapterAHRS_G_MINI");
    Ref<ActiveRoute> route = makeRef<ActiveRoute>();
    Ref<ActiveNavPlan> screen;
};

TEST_F(ActiveNavPlanTest, AnActivePlanIsFlownFromItsSecondWaypointOrItsOnlyOne)
{
    struct Case {
        std::size_t waypoints;
        long current;
    };
    // With no waypoint or one the index is 0; from two on it is 1, since the first is where the
    // flight starts. Four waypoints, at 46.0, 46.5, 47.0 and 47.5, still give 1.
    for (const Case& c : {Case {0, 0}, Case {1, 0}, Case {2, 1}, Case {4, 1}}) {
        SCOPED_TRACE(std::to_string(c.waypoints) + " waypoints");
        std::vector<double> latitudes;
        for (std::size_t i = 0; i < c.waypoints; ++i)
            latitudes.push_back(kLatitude + 0.5 * static_cast<double>(i));
        Ref<NSMutableDictionary> plan = planThrough(latitudes);
        // The name travels inside the plan, and making the plan active hands it to the route.
        plan->setObject(NSString::stringWithUTF8String("Alps"),
                        NSString::stringWithUTF8String(NavPlanRecord::kSaveNameKey));
        screen->affectNavigationPlan(plan);
        EXPECT_EQ(screen->currentLegIndex(), c.current);
        EXPECT_EQ(route->navigationPlan().get(), plan.get());
        ASSERT_TRUE(route->saveName());
        EXPECT_EQ(route->saveName()->text(), "Alps");
        EXPECT_EQ(screen->computedLegs()->count(), c.waypoints);
    }
    // The single waypoint is the one flown to: its distance and bearing show.
    fly(kLatitude, 50);
    const double only = northOf(kLatitude, 20000);
    screen->affectNavigationPlan(planThrough({only}));
    const double away = sensors.manager->distanceToLat(only, kLongitude);
    EXPECT_NEAR(away, 20000, 100);
    // Compared exactly, because the screen must show the manager's own distance and not a second
    // calculation of it.
    EXPECT_EQ(number(figures(0), "ACCDIST"), away);
    EXPECT_NEAR(number(figures(0), "BRG"), 0, 0.5);
    // About 20000 m at 50 m/s, so some 400 s. This time keeps its fraction, and with no later
    // waypoint it is also the remaining time.
    EXPECT_DOUBLE_EQ(number(figures(0), "ETE"), away / 50);
    EXPECT_DOUBLE_EQ(screen->remainingTime(), away / 50);
}

TEST_F(ActiveNavPlanTest, TheFiguresRunFromTheAircraftAlongTheRoute)
{
    const double b = northOf(kLatitude, 10000), c = northOf(b, 15000);
    // The first waypoint lies 0.2 degrees south of the aircraft, so it is already passed, while B
    // is 10 km ahead and C 15 km beyond B.
    screen->affectNavigationPlan(planThrough({kLatitude - 0.2, b, c}));
    ASSERT_EQ(screen->currentLegIndex(), 1);
    struct Case {
        double speed;
        bool timed;
    };
    // The 0.9 m/s case shows that a crawling aircraft gets no times either, not just one standing
    // still.
    for (const Case& speed : {Case {50, true}, Case {0.9, false}, Case {0, false}}) {
        SCOPED_TRACE(std::to_string(speed.speed) + " m/s");
        fly(kLatitude, speed.speed);
        // Behind the aircraft: names only.
        EXPECT_FALSE(has(figures(0), "ACCDIST"));
        EXPECT_FALSE(has(figures(0), "DIST"));
        EXPECT_TRUE(has(figures(0), "IDENT"));
        // Flown to: from the aircraft (the map's geodesy, within 0.5 %).
        const double toB = sensors.manager->distanceToLat(b, kLongitude);
        EXPECT_NEAR(toB, 10000, 50);
        // Exact again: the waypoint flown to is measured from the aircraft, not from the waypoint
        // before it. It has a bearing and no course; later legs have it the other way round.
        EXPECT_EQ(number(figures(1), "ACCDIST"), toB);
        EXPECT_NEAR(number(figures(1), "BRG"), 0, 0.5);
        EXPECT_FALSE(has(figures(1), "CRS"));
        // Later: the leg, and the distance along the route.
        const double leg = number(figures(2), "DIST");
        EXPECT_NEAR(leg, 15000, 75);
        // The sum of the parts, about 10000 + 15000 = 25000 m, and not the straight distance from
        // the aircraft to C.
        EXPECT_EQ(number(figures(2), "ACCDIST"), toB + leg);
        EXPECT_NEAR(number(figures(2), "CRS"), 0, 1);
        EXPECT_FALSE(has(figures(2), "BRG"));
        if (speed.timed) {
            // About 200 s and 500 s: the later time in whole seconds.
            EXPECT_DOUBLE_EQ(number(figures(1), "ETE"), toB / 50);
            EXPECT_EQ(number(figures(2), "ETE"), std::trunc((toB + leg) / 50));
            EXPECT_NEAR(number(figures(2), "ETE"), 500, 3);
            EXPECT_EQ(screen->remainingTime(), number(figures(2), "ETE"));
        } else {
            EXPECT_FALSE(has(figures(1), "ETE"));
            EXPECT_FALSE(has(figures(2), "ETE"));
            // -1 stands for no time known, as 0 would read as having arrived.
            EXPECT_EQ(screen->remainingTime(), -1);
        }
    }
}

TEST_F(ActiveNavPlanTest, TheNextWaypointIsFlownToOnceTheCurrentOneIsReached)
{
    const double b = northOf(kLatitude, 10000), c = northOf(b, 15000);
    screen->affectNavigationPlan(planThrough({kLatitude, b, c}));
    struct Step {
        double latitude;
        long current;
    };
    // The steps build on each other, since the index reached by one fix is where the next starts.
    // A nautical mile is 1852 m: at 8000 m B is still 2000 m away, at 8300 m only 1700 m, so the
    // index moves from 1 to 2 between them.
    const Step steps[] = {
        {northOf(kLatitude, 5000), 1},
        {northOf(kLatitude, 8000), 1},   // 2 km short of B
        {northOf(kLatitude, 8300), 2},   // within a nautical mile of B
        {northOf(kLatitude, 9000), 2},   // never back
        {northOf(b, 14500), 2},          // the last waypoint stays the one flown to
        {northOf(c, 3000), 2},
    };
    for (const Step& step : steps) {
        fly(step.latitude, 50);
        EXPECT_EQ(screen->currentLegIndex(), step.current) << "at " << step.latitude;
    }
    // Picking a leg by hand starts from there.
    screen->selectLegAtIndex(1);
    // The aircraft is still 3 km past C, yet the picked leg holds, and A before it loses its
    // figures.
    EXPECT_EQ(screen->currentLegIndex(), 1);
    EXPECT_FALSE(has(figures(0), "ACCDIST"));
    EXPECT_TRUE(has(figures(1), "BRG"));
}

TEST_F(ActiveNavPlanTest, ReversingKeepsTheRecordsAndTwiceRestoresTheOrder)
{
    Ref<NSMutableDictionary> plan = planThrough({kLatitude, kLatitude + 0.1, kLatitude + 0.2});
    screen->affectNavigationPlan(plan);
    const Ref<NSMutableArray> legs = legsOf(plan.get());
    // Plain pointers are enough to compare identity, as the plan's array keeps the records alive.
    // Equal copies would fail the test.
    std::vector<NSObject*> order;
    for (std::size_t i = 0; i < legs->count(); ++i)
        order.push_back(legs->objectAtIndex(i).get());

    screen->reverseRoute();
    ASSERT_EQ(legsOf(plan.get()).get(), legs.get()) << "the same array";
    ASSERT_EQ(legs->count(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(legs->objectAtIndex(i).get(), order[2 - i]);
    // The figures follow the new order at once, without a new fix.
    EXPECT_EQ(NavPlanRecord::text(dynamic_cast<NSDictionary*>(figures(0)), "IDENT"), "C");

    screen->reverseRoute();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(legs->objectAtIndex(i).get(), order[i]);
    EXPECT_FALSE(screen->isDirty()) << "reversing is no change of title or wind";
}

TEST_F(ActiveNavPlanTest, OnlyADirtyPlanIsSavedWhenNeeded)
{
    Ref<NSMutableDictionary> plan = planThrough({kLatitude, kLatitude + 0.1});
    screen->affectNavigationPlan(plan);
    // True also when there was nothing to do, so the missing save name is what shows that no save
    // took place.
    ASSERT_TRUE(screen->saveIfNeeded());
    EXPECT_FALSE(route->saveName()) << "nothing to save";
    screen->setDirty(true);
    ASSERT_TRUE(screen->saveIfNeeded());
    // The plan came without a name, so the save had to give it one; it also clears the dirty mark.
    EXPECT_TRUE(route->saveName());
    EXPECT_FALSE(screen->isDirty());
}

}  // namespace
