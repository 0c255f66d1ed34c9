/*
 * Runs the flight information screen on a simulated sensors hub, a map with a fixed nearby list
 * and a screen harness, and checks its texts and its nearest airfield. A test picks a fix with
 * `aircraftAt`, which only stores it; `pass` then delivers it and lets the seconds run, so a new
 * fix counts only after a `pass`. `show` puts the screen up, and the row helpers read the labels
 * back from the table's cells. Expected speeds and distances are formatted by the same sensors
 * manager the screen uses. The coordinate mode and the shared map outlive a single test and have
 * to be put back.
 */
#include "app/navplan/NavigationValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/AirportsDatabase.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UILabel.h"

namespace {

// A minute of latitude is one nautical mile, so along this longitude 0.01 degrees is 0.6 NM and
// 0.05 degrees is 3 NM, on either side of the 2.5 NM limit.
constexpr double kNiceLat = 43.6584, kNiceLon = 7.2159;
// About 1.1 km and 5.6 km north of Nice: inside and outside the 2.5 NM of an airfield.
constexpr double kNear = kNiceLat + 0.01, kFar = kNiceLat + 0.05;

// A map whose nearby list the test sets.
class NearbyList : public MovingMapWaypoints {
public:
    // The same list comes back wherever the aircraft is, so leaving out a distant airfield is up
    // to the code under test.
    Ref<NSArray> cachedNearbyWaypoints() override { return list; }
    void setCachedNearbyWaypoints(Ref<NSArray> waypoints) override { list = std::move(waypoints); }
    // Without sorting, the list stays in the order the fixture gave it: the aerodrome first, the
    // closer beacon second.
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    Ref<NSArray> list;
};

// Every record starts on the longitude of Nice and without a name; a test that needs another
// longitude or a name sets it on the returned dictionary.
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
        // The lambda holds a bare pointer to the fixture's manager, so the source must be taken
        // away again before the manager goes.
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
        // Both shared hooks reach into this fixture. The destructor's body runs before the members
        // are destroyed, so they are cleared while the map and the manager still exist, and the
        // next test starts without them.
        MovingMapWaypoints::setShared(nullptr);
        AircraftPosition::setSource(nullptr);
    }

    // The fix the sensors hold from now on.
    void aircraftAt(double latitude, bool valid = true, double speed = 0)
    {
        fixLatitude = latitude;
        fixValid = valid;
        fixSpeed = speed;
    }

    // Seconds pass one at a time, the fix handed over again at each.
    void pass(int seconds)
    {
        // The fix is delivered before the clock runs for that second, so whatever falls due in it
        // finds the current fix. Delivering again each second also keeps the fix from growing old
        // during long waits.
        for (int i = 0; i < seconds; ++i) {
            source.adapter()->deliver([this](SensorsState& s) {
                s.latitude = fixLatitude;
                s.longitude = kNiceLon;
                s.horizontalAccuracy = 10;
                s.speed = fixSpeed;
                s.isLocationValid = fixValid;
            });
            sensors.run(1, 1);
        }
    }

    std::string nearest() const
    {
        // No airfield becomes the text "none", so a missing dictionary and an identifier can be
        // compared in the same way.
        const Ref<NSDictionary>& airfield = screen->nearestAirfield();
        return airfield ? WaypointRecord::text(airfield.get(), "waypoint_id") : std::string("none");
    }

    void show() { harness.show(navigation); }

    UITableViewCell* cell(long section, long row) const
    {
        // A row that is off screen may have no cell, so callers must expect null; the text helpers
        // turn that into "(no cell)" and the test fails with a readable message.
        return screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
    }
    static std::string textOf(UILabel* label) { return label && label->text() ? label->text()->text() : "(none)"; }
    std::string rowLabel(long section, long row) const
    {
        UITableViewCell* shown = cell(section, row);
        return shown ? textOf(shown->textLabel()) : "(no cell)";
    }
    std::string rowValue(long section, long row) const
    {
        UITableViewCell* shown = cell(section, row);
        return shown ? textOf(shown->detailTextLabel()) : "(no cell)";
    }
    // Every label text of a cell of the waypoint section, in order.
    std::vector<std::string> waypointTexts(long row) const
    {
        // The cast drops views that are not labels, such as the symbol's image, and the cell's own
        // text label is skipped. The order of the subviews is therefore the order of the expected
        // texts. Section 0 is the waypoint's only while a next waypoint is set.
        std::vector<std::string> texts;
        UITableViewCell* shown = cell(0, row);
        if (!shown)
            return texts;
        for (const Ref<UIView>& view : shown->contentView()->subviews())
            if (auto* label = dynamic_cast<UILabel*>(view.get()); label && label != shown->textLabel())
                texts.push_back(textOf(label));
        return texts;
    }

    // Members are destroyed in reverse order, so the harness and the screen go before the sensors
    // they point to. `source` refers into `sensors` and must stay declared after it.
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
    double fixSpeed = 0;
};

TEST_F(NavigationValuesTest, TheNearestAirfieldIsLookedForEveryMinuteWhileTheScreenIsShown)
{
    // Before the screen is shown nothing looks.
    aircraftAt(kNear);
    // Two full intervals pass, so a timer started when the screen was made would already have
    // found LFMN.
    pass(120);
    EXPECT_EQ(nearest(), "none");

    show();
    // The steps build on each other: their ends fall at 59, 60, 119, 120, 180 and 240 s after
    // appearing, so looks are due at the end of the second, fourth, fifth and sixth.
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
    // Three intervals pass out of range. A single look would give "none", so the kept LFMN shows
    // that none took place.
    aircraftAt(kFar);
    pass(180);
    EXPECT_EQ(nearest(), "LFMN");
    // Back on screen, the looks start again a minute later.
    navigation->popViewControllerAnimated(false);
    // The minute is counted afresh from the return, not from the earlier looks: at 59 s the old
    // airfield still stands, and at 60 s the distant position clears it.
    pass(59);
    EXPECT_EQ(nearest(), "LFMN");
    pass(1);
    EXPECT_EQ(nearest(), "none");
}

// The screen is never shown here and only a second passes before each call, so the results can
// only come from `setNextWaypoint` itself.
TEST_F(NavigationValuesTest, SettingANextWaypointLooksAtOnce)
{
    aircraftAt(kNear);
    pass(1);
    screen->setNextWaypoint(waypoint("LFMD", 1, 43.5420));
    EXPECT_EQ(nearest(), "LFMN");
    EXPECT_EQ(WaypointRecord::text(screen->nextWaypoint().get(), "waypoint_id"), "LFMD");

    // Clearing the waypoint looks as well, and without a valid fix that look drops the airfield
    // found before.
    aircraftAt(kNear, false);
    pass(1);
    screen->setNextWaypoint(nullptr);
    EXPECT_EQ(nearest(), "none");
    EXPECT_FALSE(screen->nextWaypoint());
}

TEST_F(NavigationValuesTest, TheSectionsFollowTheNextWaypointAndTheCoordinateMode)
{
    aircraftAt(kNear);
    pass(2);
    show();
    struct Case {
        bool waypoint;
        int coordinateMode;
        std::vector<std::string> sections;
        long gpsRows;
    };
    const Case cases[] = {
        {false, 0, {"#Navigation", "#GPS Info"}, 4},
        {true, 0, {"Waypoint", "#Navigation", "#GPS Info"}, 4},
        {true, 4, {"Waypoint", "#Navigation", "#GPS Info"}, 5},  // zone, easting, northing
        {false, 4, {"#Navigation", "#GPS Info"}, 5},
    };
    for (const Case& c : cases) {
        // The mode changes before the waypoint is set, so the table update that follows from
        // `setNextWaypoint` already counts the rows of the new mode.
        CoordinatesManager::sharedManager()->setMode(c.coordinateMode, false);
        screen->setNextWaypoint(c.waypoint ? waypoint("LFMD", 1, 43.5420) : nullptr);
        SCOPED_TRACE(std::string(c.waypoint ? "with" : "without") + " a waypoint, mode " +
                     std::to_string(c.coordinateMode));
        EXPECT_EQ(screen->sections(), c.sections);
        UITableView* table = screen->tableView();
        // An assertion rather than an expectation, because the row counts below ask for sections
        // that must exist.
        ASSERT_EQ(table->numberOfSections(), static_cast<long>(c.sections.size()));
        // The waypoint's section comes first and moves the others down by one. This local index
        // hides the fixture's navigation controller of the same name.
        const long navigation = c.waypoint ? 1 : 0;
        if (c.waypoint) {
            EXPECT_EQ(table->numberOfRowsInSection(0), 3);
        }
        EXPECT_EQ(table->numberOfRowsInSection(navigation), 4);
        EXPECT_EQ(table->numberOfRowsInSection(navigation + 1), c.gpsRows);
    }
    // Without a waypoint every row is on screen: the labels of both sections.
    const std::vector<std::string> navigationLabels = {"GROUNDSPEED", "MT", "ALT", "FLOWN DIST"};
    for (long row = 0; row < 4; ++row)
        EXPECT_EQ(rowLabel(0, row), navigationLabels[static_cast<std::size_t>(row)]);
    // The last case left mode 4 without a waypoint, so section 1 is the GPS one. Its coordinate
    // fields start at row 2, which puts zone, easting and northing at rows 2, 3 and 4.
    EXPECT_EQ(rowLabel(1, 3), "Easting");
    // The mode lives in a shared manager and would otherwise carry over into later tests.
    CoordinatesManager::sharedManager()->setMode(0, false);
}

TEST_F(NavigationValuesTest, TheWaypointRowsGiveBearingDistanceAndTimes)
{
    storeSetting("mapMode", NSNumber::numberWithLongLong(1));  // true bearings
    show();
    // Bearings are cut, not rounded: 95.5 gives 095. At 2 m/s, 9000 m takes about 4500 s, shown as
    // some 75 minutes and not as hours. At speed 0 there is nothing to divide by, so both times
    // are dashes.
    struct Case {
        double speed;
        double distance;
        double bearing;
        const char* ete;  // null: minutes and seconds of the sensors' own distance
        const char* bearingText;
    };
    const Case cases[] = {
        {0, 9000, 5.9, "-", "005\u00b0"},
        {2, 9000, 95.5, nullptr, "095\u00b0"},  // minutes beyond the hour
        {50, 9000, 5.9, "3:00", "005\u00b0"},
        {50, 9025, 359.2, "3:00", "359\u00b0"},  // 180.5 s: whole seconds, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " m/s, " + std::to_string(c.distance) + " m");
        double longitude = 0, latitude = 0;
        // Places the target at the case's distance and bearing from the aircraft. The results and
        // the start point are passed longitude first, unlike `distanceToLat` below.
        SensorsGeodesy::longitude(longitude, latitude, c.distance, c.bearing, kNiceLon, kNear);
        Ref<NSMutableDictionary> target = waypoint("LFMD", 1, latitude);
        WaypointRecord::setDouble(target.get(), "waypoint_longitude", longitude);
        WaypointRecord::setText(target.get(), "waypoint_name", "Cannes");
        aircraftAt(kNear, true, c.speed);
        pass(2);
        screen->setNextWaypoint(target);
        screen->didUpdateGPSInfo();
        EXPECT_EQ(waypointTexts(0), (std::vector<std::string> {"LFMD", "Cannes"}));
        // The expected texts use the distance the manager measures, which may differ slightly from
        // the one the target was placed with.
        const double distance = sensors.manager->distanceToLat(latitude, longitude);
        EXPECT_EQ(waypointTexts(1),
                  (std::vector<std::string> {c.bearingText, sensors.manager->formattedDistance(distance)}));
        std::string ete = c.ete ? c.ete : "", eta = "-";
        if (c.speed > 0) {
            const long seconds = static_cast<long>(distance / c.speed);
            // Seconds are padded to two digits and minutes are not: 4505 s reads 75:05.
            if (!c.ete)
                ete = std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
            // The arrival is the present time plus the truncated seconds, in UTC, with only the
            // minutes padded, as in "9:05 utc".
            const std::time_t moment = static_cast<std::time_t>(
                NSDate::dateWithTimeIntervalSinceNow(static_cast<double>(seconds))->timeIntervalSince1970());
            std::tm utc {};
            gmtime_r(&moment, &utc);
            eta = std::to_string(utc.tm_hour) + ":" + (utc.tm_min < 10 ? "0" : "") + std::to_string(utc.tm_min) + " utc";
        }
        EXPECT_EQ(waypointTexts(2), (std::vector<std::string> {ete, eta}));
    }

    // A waypoint without identifier or name shows dashes.
    Ref<NSMutableDictionary> bare = NSMutableDictionary::dictionaryWithCapacity(2);
    WaypointRecord::setDouble(bare.get(), "waypoint_latitude", kFar);
    WaypointRecord::setDouble(bare.get(), "waypoint_longitude", kNiceLon);
    // No refresh is called after this, so setting the waypoint must fill its rows by itself.
    screen->setNextWaypoint(bare);
    EXPECT_EQ(waypointTexts(0), (std::vector<std::string> {"-", "-"}));
}

TEST_F(NavigationValuesTest, TheValuesChangeAtTheRefreshOnly)
{
    show();
    aircraftAt(kNear, false);
    pass(2);
    // No valid fix: no accuracy.
    EXPECT_EQ(rowValue(1, 0), "n/a");
    // With no waypoint set, section 0 is the navigation one and its row 3 the distance flown.
    const std::string flownBefore = rowValue(0, 3);
    EXPECT_EQ(flownBefore, sensors.manager->formattedDistance(0));

    screen->setDistanceFlown(12000);
    EXPECT_EQ(rowValue(0, 3), flownBefore) << "not before the next refresh";
    aircraftAt(kNear, true, 40);
    // The position updates in these seconds refresh the rows, which brings out both the stored
    // distance and the new speed.
    pass(2);
    EXPECT_EQ(rowValue(0, 3), sensors.manager->formattedDistance(12000));
    EXPECT_EQ(rowValue(0, 0), sensors.manager->formattedSpeed(40));
    EXPECT_EQ(rowValue(1, 0), sensors.manager->formattedDistance(10));
    EXPECT_NE(rowValue(1, 2), "n/a") << "the position's first coordinate field";

    storeSetting("mapMode", NSNumber::numberWithLongLong(1));
    // A waypoint is set so that the picture includes its section; the test asks only that a
    // picture is made.
    screen->setNextWaypoint(waypoint("LFMD", 1, 43.5420));
    std::unique_ptr<TestBitmap> picture = harness.snapshot("navplan-flight-information.png", nullptr, 1);
    ASSERT_TRUE(picture);
}

}  // namespace
