/*
 * Checks the leg arithmetic of NavPlanEditor at three levels: one leg from bare numbers, one leg
 * from two waypoint records, and the totals of a whole route as numbers and as display text. The
 * route tests share a fixture that builds a plan of two equal legs and sets the default aircraft
 * and the map mode before each test, so that changes to the plan do not carry over to the next.
 * Speeds are in m/s, distances in metres and times in whole seconds, with -1 for a leg or route
 * that has no time.
 */
#include "app/navplan/NavPlanEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/navplan/NavPlanTestSupport.h"
#include "app/common/SettingKeys.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NavPlanEditorTest, OneLegWithTheWindTriangle)
{
    // The leg is 10000 m long in every row, so the time is 10000 divided by a whole speed. Still
    // air cuts the airspeed (50.9 becomes 50, 200 s), while with wind the ground speed is rounded
    // (60 cos 30° = 51.96 becomes 52, 192 s). East declination is subtracted and west added, and
    // the result is brought back into the circle: 5 - 10 = -5 gives 355, and 355 + 10 = 365 gives
    // 5.
    struct Case {
        const char* what;
        float course;
        double speed;
        int windSpeed, windFrom;
        bool magnetic;
        float declination;
        int time, courseOut, heading;
    } cases[] = {
        {"still air: the airspeed truncated", 0, 50.9, 0, 0, false, 0, 200, 0, 0},
        {"head wind", 0, 50, 10, 0, false, 0, 250, 0, 0},
        {"crosswind from the right: A 30, G 52", 0, 60, 30, 90, false, 0, 192, 0, 30},
        {"crosswind beyond the airspeed (|x| > 1): still air", 0, 50, 70, 90, false, 0, 200, 0, 0},
        {"tail wind stronger than the airspeed still corrects", 0, 50, 70, 180, false, 0, 83, 0, 0},
        {"head wind stronger than the airspeed (S < 0): still air", 0, 50, 70, 0, false, 0, 200, 0, 0},
        {"east declination larger than the course", 5, 50, 0, 0, true, 10, 200, 355, 355},
        {"west declination past north", 355, 50, 0, 0, true, -10, 200, 5, 5},
        {"a declination that is not a number counts as 0", 20, 50, 0, 0, true, static_cast<float>(kNaN), 200, 20, 20},
        {"the declination is ignored without the magnetic flag", 20, 50, 0, 0, false, 10, 200, 20, 20},
        {"heading wrap: course 350, correction +15", 350, 100, 26, 80, false, 0, 103, 350, 5},
        {"no airspeed: no time", 0, 0, 0, 0, false, 0, -1, 0, 0},
        {"airspeed not a number: no time", 0, kNaN, 10, 0, false, 0, -1, 0, 0},
        {"endless airspeed: no time", 0, std::numeric_limits<double>::infinity(), 10, 0, false, 0, -1, 0, 0},
        {"an airspeed beyond any aircraft's", 0, 1e300, 0, 0, false, 0, 0, 0, 0},
        {"airspeed under 1 m/s: divisor 0, no time", 0, 0.5, 0, 0, false, 0, -1, 0, 0},
        {"ground speed 0: divisor 0, no time", 0, 50, 50, 0, false, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        NavPlanEditor::LegFigures figures =
            NavPlanEditor::legFigures(10000, c.course, c.speed, c.windSpeed, c.windFrom, c.magnetic, c.declination);
        EXPECT_EQ(figures.time, c.time) << c.what;
        EXPECT_EQ(figures.course, c.courseOut) << c.what;
        EXPECT_EQ(figures.heading, c.heading) << c.what;
        // The distance passes through unchanged even in the rows that have no time.
        EXPECT_EQ(figures.distance, 10000) << c.what;
    }
}

TEST(NavPlanEditorTest, LegsReadTheirEndsFromTheRecords)
{
    // 0.1 degree of latitude due north, then back.
    Ref<NSMutableDictionary> a = waypointRecord("LSZB", 46.9, 7.5), b = waypointRecord("LSPL", 47.0, 7.5);
    int time, distance, course, heading;
    // The leg's end is passed before its start: b is the northern point, so a course of 0 means
    // flying from a to b.
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, b.get(), a.get(), 50, 0, 0, false);
    EXPECT_EQ(distance, 11122);
    EXPECT_EQ(course, 0);
    // 11122 / 50 = 222.4, cut to whole seconds.
    EXPECT_EQ(time, 222);
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, a.get(), b.get(), 50, 0, 0, false);
    EXPECT_EQ(course, 180);
    // Missing coordinates read as 0.
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, b.get(), nullptr, 50, 0, 0, false);
    // The leg now starts at latitude 0, longitude 0, about 47.5 degrees of arc from b. At some
    // 111.2 km a degree that is 5.28e6 m, within the tolerance.
    EXPECT_NEAR(distance, 5.3e6, 0.1e6);
}

TEST(NavPlanEditorTest, DurationsAreMinutesAndSeconds)
{
    // Minutes are not carried over into hours, so 5400 s read "90:00". The -1 that stands for no
    // time has a text of its own, distinct from the "0:00" of a zero duration.
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {{59, "0:59"}, {3600, "60:00"}, {5400, "90:00"}, {0, "0:00"}, {-1, "-:--"}};
    for (const Case& c : cases)
        EXPECT_EQ(NavPlanEditor::formatETEForSeconds(c.seconds), c.text) << c.seconds;
}

class NavPlanRouteTest : public ::testing::Test {
protected:
    // "Not available" in the language the screen tests may have set before.
    static std::string notAvailable() { return localizedNSString(nsString("kNA").get())->text(); }
    // The order of the records is the order of flight: each neighbouring pair makes one leg.
    Ref<NSMutableDictionary> planOf(std::initializer_list<Ref<NSMutableDictionary>> records)
    {
        Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
        for (const Ref<NSMutableDictionary>& record : records)
            legsOf(plan.get())->addObject(record);
        return plan;
    }
    // Changes the plan in place. The speed is stored with its fraction, so a test can see how the
    // reader makes it whole; the direction is where the wind comes from, so 0 is a head wind on
    // these northbound legs.
    static void setWind(NSMutableDictionary* plan, double speed, long long from)
    {
        plan->setObject(NSNumber::numberWithDouble(speed), nsString(NavPlanRecord::kWindSpeedKey));
        plan->setObject(NSNumber::numberWithLongLong(from), nsString(NavPlanRecord::kWindFromKey));
    }

    void SetUp() override
    {
        // Cruise speed in m/s, then fuel flow in kg/h. The fraction tells cutting from rounding:
        // 11122 m take 222 s at 50 m/s but 218 s at 51.
        aircraft.useAircraft(50.9, 30);
        // True courses: the running totals read "mapMode".
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(1),
                                                          NSString::stringWithUTF8String("mapMode"));
    }

    DeviceWithAircraft aircraft;
    // Two legs north of 0.1 degree each.
    Ref<NSMutableDictionary> plan = planOf({waypointRecord("LSZB", 46.8, 7.5), waypointRecord("LSPL", 46.9, 7.5),
                                            waypointRecord("LSZG", 47.0, 7.5)});
};

TEST_F(NavPlanRouteTest, TotalsAtTheDefaultAircraftsCruiseSpeed)
{
    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    // Three waypoints make two legs.
    EXPECT_EQ(NavPlanEditor::legsValueForLegs(legs.get()), "2");
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), 444);  // 2 x 11122 m at 50 m/s
    EXPECT_EQ(NavPlanEditor::eteValueForLegs(legs.get(), plan.get()), "7:24");
    // 444 / 3600 h x 30 kg/h = 3.70 kg.
    EXPECT_EQ(NavPlanEditor::fuelFlowValueForLegs(legs.get(), plan.get()), "3.70 kg");  // 444 s at 30 kg/h
    // 2 x 11122 = 22244 m, and 22244 / 1852 = 12.01.
    EXPECT_EQ(NavPlanEditor::distanceForLegs(legs.get()), "12.0 nm");

    // The plan's wind is read as whole numbers: 10.7 m/s on the nose.
    setWind(plan.get(), 10.7, 0);
    // Only the wind is cut, to 10; the airspeed keeps its fraction here: 50.9 - 10 = 40.9, rounded
    // to 41, and 11122 / 41 = 271.3 for each leg.
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), 2 * 271);  // ground speed 40.9, G 41
    // A wind beyond the integers: too strong for any correction, flown at still-air speed.
    setWind(plan.get(), 1e12, 0);
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), 444);
}

TEST_F(NavPlanRouteTest, TheDistanceIsInTheUsersUnits)
{
    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    const auto changeUnits = [](long long units) {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(units),
                                                          NSString::stringWithUTF8String(SettingKeys::kUnitsKey));
    };
    // The same 22244 m are shown as kilometres for 2, statute miles of 1609.344 m for 1 and
    // nautical miles for 0.
    changeUnits(2);
    EXPECT_EQ(NavPlanEditor::distanceForLegs(legs.get()), "22.2 km");
    changeUnits(1);
    EXPECT_EQ(NavPlanEditor::distanceForLegs(legs.get()), "13.8 sm");
    // Ending on 0 matters: the standard defaults are shared beyond this test, and the other tests
    // of this fixture expect nautical miles.
    changeUnits(0);
    EXPECT_EQ(NavPlanEditor::distanceForLegs(legs.get()), "12.0 nm");
}

TEST_F(NavPlanRouteTest, ARouteWithALegOfNoFiniteTimeHasNoTime)
{
    // 50 m/s on the nose of a 50 m/s aircraft: a ground speed of 0.
    setWind(plan.get(), 50, 0);
    // The fixture's 50.9 m/s would leave a ground speed of 0.9, which becomes a whole 1 and so
    // gives a finite time.
    aircraft.useAircraft(50, 30);
    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), -1);
    EXPECT_EQ(NavPlanEditor::eteValueForLegs(legs.get(), plan.get()), "-:--");
    EXPECT_EQ(NavPlanEditor::fuelFlowValueForLegs(legs.get(), plan.get()), notAvailable());
}

TEST_F(NavPlanRouteTest, ShortRoutesAndAircraftWithoutFigures)
{
    // A single waypoint makes no leg: the count and the distance are zero, but time and fuel are
    // shown as missing rather than as zero.
    Ref<NSMutableDictionary> single = planOf({waypointRecord("LSZB", 46.8, 7.5)});
    Ref<NSArray> one = NavPlanRecord::legs(single.get());
    EXPECT_EQ(NavPlanEditor::legsValueForLegs(one.get()), "0");
    EXPECT_EQ(NavPlanEditor::legsValueForLegs(NavPlanRecord::legs(NavPlanRecord::newPlan().get()).get()), "0");
    EXPECT_EQ(NavPlanEditor::distanceForLegs(one.get()), "0.0 nm");
    EXPECT_EQ(NavPlanEditor::eteValueForLegs(one.get(), single.get()), "-:--");
    EXPECT_EQ(NavPlanEditor::fuelFlowValueForLegs(one.get(), single.get()), notAvailable());

    Ref<NSArray> legs = NavPlanRecord::legs(plan.get());
    // A negative figure stands for one the aircraft lacks. Without a cruise speed there is no
    // time.
    aircraft.useAircraft(-1, 30);
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), -1);
    aircraft.useAircraft(50, -1);
    // A missing fuel flow takes away only the fuel; the time is still worked out from the cruise
    // speed.
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), 444);
    EXPECT_EQ(NavPlanEditor::fuelFlowValueForLegs(legs.get(), plan.get()), notAvailable());
    Aircraft::setDefaultAircraft(nullptr);
    EXPECT_EQ(NavPlanEditor::eteSecondsForLegs(legs.get(), plan.get()), -1);
}

TEST_F(NavPlanRouteTest, TheEditorsRunningTotals)
{
    // The running totals take their speed from the plan's "cruise_speed", not from the default
    // aircraft: the fixture's 50.9 m/s does not show up in the first check.
    NavPlanEditor editor;
    editor.setNavigationPlan(plan);
    // Without "cruise_speed" the running time is 0; the distance is per leg in whole metres.
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(2), 0);
    // The index counts waypoints, so 0 is the start of the route and 2 is the end of the second
    // leg.
    EXPECT_EQ(editor.accumulatedDistanceForLegAtIndex(0), 0);
    EXPECT_EQ(editor.accumulatedDistanceForLegAtIndex(1), 11122);
    EXPECT_EQ(editor.accumulatedDistanceForLegAtIndex(2), 2 * 11122);

    // The plan is changed after it was handed over, and the editor has to see the change without a
    // second setNavigationPlan.
    plan->setObject(NSNumber::numberWithDouble(50.9), nsString(NavPlanRecord::kCruiseSpeedKey));
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(0), 0);
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(1), 222);
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(2), 444);

    // 0.9 is cut to 0 and counts as no cruise speed, so the result is 0 and not -1.
    plan->setObject(NSNumber::numberWithDouble(0.9), nsString(NavPlanRecord::kCruiseSpeedKey));
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(2), 0);

    // A ground speed of 0 on the way: no running time from there on.
    plan->setObject(NSNumber::numberWithDouble(50), nsString(NavPlanRecord::kCruiseSpeedKey));
    setWind(plan.get(), 50, 0);
    EXPECT_EQ(editor.accumulatedTimeForLegAtIndex(2), -1);
}

}  // namespace
