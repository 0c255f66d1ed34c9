/*
 * Checks the nearby list against an aircraft fixed at 0°, 0°, with waypoints placed due north at
 * chosen distances, so that the expected bands can be worked out by hand. The screen tests fill
 * the map's list, open the screen in a navigation stack and compare the bands and the stored
 * filter. SetUp() installs the map and the position source globally, and TearDown() takes them out
 * again after waiting for the loader. Records and stored settings go in before open(), because the
 * screen builds its first list from them.
 */
#include "app/aerodata/POINearbyController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/SettingKeys.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// The map's nearby list, as the test sets it.
class NearbyMap : public MovingMapWaypoints {
public:
    // Hands out the test's own array rather than a copy, which lets the first test check that the
    // screen left these records untouched.
    Ref<NSArray> cachedNearbyWaypoints() override { return nearby; }
    // Drops its argument, so a call to it cannot swap the list that add() fills.
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(8);
};

class TakingOwner : public POISelectorOwner {
public:
    // Keeps the waypoints in order of arrival, so a test can check how many were handed over and
    // which.
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) override { taken.push_back(waypoint); }
    std::vector<Ref<NSMutableDictionary>> taken;
};

// The latitude north of 0°, 0° at which the haversine distance is at most `metres`, as close as doubles go.
double latitudeAt(double metres)
{
    // Along a meridian the great-circle distance is the radius times the angle, so the division
    // gives radians, then turned into degrees. Rounding in the haversine can still land just above
    // `metres`.
    double latitude = metres / GeoUtilities::kEarthRadius * 180 / M_PI;
    // Steps down one double at a time until the computed distance no longer exceeds the target.
    // Without it, the waypoint meant to sit at exactly 80 NM could fall past kMaximumDistance and
    // drop out of the list.
    while (GeoUtilities::distanceBetween(0, 0, latitude, 0) > metres)
        latitude = std::nextafter(latitude, 0.0);
    return latitude;
}

class POINearbyControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared map is a bare pointer to a fixture member, so TearDown() has to reset it
        // before the fixture goes away.
        MovingMapWaypoints::setShared(&map);
        AircraftPosition::setSource([](double& latitude, double& longitude, double& accuracy) {
            latitude = 0;
            longitude = 0;
            accuracy = 5;
            return true;
        });
        owner->setOwner(&taker);
    }
    void TearDown() override
    {
        // Comes first, while the screen, the map and the position source are still in place for
        // work the loader has queued.
        drain();
        harness.leave();
        AircraftPosition::setSource(nullptr);
        MovingMapWaypoints::setShared(nullptr);
    }
    void add(const char* identifier, int type, double latitude)
    {
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(6);
        WaypointRecord::setText(record.get(), "waypoint_id", identifier);
        WaypointRecord::setText(record.get(), "waypoint_name", std::string("Name of ") + identifier);
        WaypointRecord::setInteger(record.get(), "waypoint_type", type);
        WaypointRecord::setDouble(record.get(), "waypoint_latitude", latitude);
        WaypointRecord::setDouble(record.get(), "waypoint_longitude", 0);
        map.nearby->addObject(record);
    }
    POINearbyController* open()
    {
        // This reference keeps the returned pointer valid, and drain() and bands() work on it.
        screen = POINearbyController::tempController(*owner);
        harness.showInNavigation(screen);
        return screen.get();
    }
    void drain()
    {
        // Waits in steps of 10 ms, at most 500 of them, about five seconds. The wait ends once the
        // loader is idle and the run loop has no work left; without a screen it ends at once.
        for (int round = 0; round < 500 && screen; ++round) {
            NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
            if (!screen->isLoading() && !NSRunLoop::mainRunLoop()->runOnce())
                return;
        }
    }
    // "header: id id ..." per band.
    std::vector<std::string> bands()
    {
        std::vector<std::string> shown;
        UITableView* table = screen->listTableView();
        for (long s = 0; s < table->numberOfSections(); ++s) {
            std::string line = table->headerTitleForSection(s) + ":";
            for (long r = 0; r < table->numberOfRowsInSection(s); ++r)
                line += " " + WaypointRecord::text(screen->recordAt(NSIndexPath::indexPathForRow(r, s).get()), "waypoint_id");
            shown.push_back(line);
        }
        return shown;
    }
    static long long storedFilter()
    {
        Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(POINearbyController::kNearbyTypesKey).get());
        auto* number = dynamic_cast<NSNumber*>(value.get());
        // -1 stands for no stored number and cannot be confused with the filters expected here,
        // which are positive.
        return number ? number->longLongValue() : -1;
    }

    ScreenHarness harness;
    NearbyMap map;
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    TakingOwner taker;
    // Declared last, so it is released before `owner`, which the screen refers to without owning
    // it.
    Ref<POINearbyController> screen;
};

TEST_F(POINearbyControllerTest, TheFirstRunListsAerodromesAndNavaidsNearestFirstInBands)
{
    const double nm = 1852;
    add("FAR", 1, latitudeAt(148160));
    // One metre past the limit, plus a tiny step north because latitudeAt() rounds down. Type 12
    // passes the filter, so distance alone keeps it out.
    add("BEYOND", 12, latitudeAt(148161) + 1e-9);
    add("VOR", 12, latitudeAt(12.5 * nm));
    add("AD", 1, latitudeAt(3 * nm));
    add("AD2", 1, latitudeAt(2 * nm));
    // Types 3, 6 and 7 match bits that the default filter 0x1FC02 (bits 1 and 10 to 16) leaves
    // clear, so these three stay out although they are near.
    add("USER", 3, latitudeAt(1 * nm));
    add("GLIDER", 6, latitudeAt(1 * nm));
    add("ULM", 7, latitudeAt(1 * nm));
    add("ODD", 1 + 256, latitudeAt(1 * nm));  // the low 8 bits: an aerodrome
    open();
    // In the order of Button: only kAirfield and kNavaids start selected.
    const std::vector<bool> selected = {true, false, false, false, false, false, true};
    for (int i = 0; i < POINearbyController::kButtonCount; ++i)
        EXPECT_EQ(screen->button(static_cast<POINearbyController::Button>(i))->isSelected(), selected[i]) << i;
    EXPECT_EQ(storedFilter(), POINearbyController::kDefaultFilter);
    // Every button fits the width the screen has.
    const CGRect shown = screen->view()->bounds();
    for (int i = 0; i < POINearbyController::kButtonCount; ++i)
        EXPECT_LE(CGRectGetMaxX(screen->button(static_cast<POINearbyController::Button>(i))->frame()), CGRectGetMaxX(shown)) << i;
    EXPECT_EQ(bands(), (std::vector<std::string> {"0 - 9 nm: ODD AD2 AD", "10 - 19 nm: VOR", "80 - 89 nm: FAR"}));
    // The map's records are left as they were: the distance is in the list's copies.
    for (std::size_t i = 0; i < map.nearby->count(); ++i)
        EXPECT_FALSE(WaypointRecord::has(static_cast<NSDictionary*>(map.nearby->peekObjectAtIndex(i)), "current_distance"));
    drain();
    // indexPathForRow() takes the row first, selectRow() below the section first; both reach the
    // VOR, the one row of section 1.
    Ref<NSIndexPath> first = NSIndexPath::indexPathForRow(0, 1);
    auto* distance = dynamic_cast<UILabel*>(
        screen->listTableView()->cellForRowAtIndexPath(first.get())->contentView()->viewWithTag(5));
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->text()->text(), "12.5 nm");
    harness.snapshot("nearby-list.png");

    // A tap hands the record on.
    UIDriver::selectRow(screen->listTableView(), 1, 0);
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_EQ(WaypointRecord::text(taker.taken[0].get(), "waypoint_id"), "VOR");
}

TEST_F(POINearbyControllerTest, TheButtonsChooseTheKindsAndTheFilterIsKept)
{
    add("AD", 1, latitudeAt(25300));
    add("USER", 3, latitudeAt(5000));
    add("NDB", 11, latitudeAt(7000));
    // Bit 1 for aerodromes and bits 11 to 16, stored before open() so that the screen starts from
    // them.
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(2 | 0x1F800),
                                                      nsString(POINearbyController::kNearbyTypesKey));
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(2), nsString(SettingKeys::kUnitsKey));
    open();
    // Bit 10 clear: the navaid button is off and the rebuild drops bits 11 to 16.
    EXPECT_FALSE(screen->button(POINearbyController::kNavaids)->isSelected());
    EXPECT_EQ(storedFilter(), 2);
    EXPECT_EQ(bands(), std::vector<std::string> {"20 - 29 km: AD"});

    // Adds bit 3 and leaves the aerodrome bit alone: 2 | 8 = 10, so USER appears in a band of its
    // own.
    screen->sortWaypoints(screen->button(POINearbyController::kWaypoint));
    EXPECT_EQ(storedFilter(), 2 | 8);
    EXPECT_EQ(bands(), (std::vector<std::string> {"0 - 9 km: USER", "20 - 29 km: AD"}));
    // Switching kAirfield off clears bit 1; switching kNavaids on sets bits 10 to 16 together,
    // among them bit 11 for the NDB. At 5 and 7 km the two remaining records share the first band.
    screen->sortWaypoints(screen->button(POINearbyController::kAirfield));
    screen->sortWaypoints(screen->button(POINearbyController::kNavaids));
    EXPECT_EQ(storedFilter(), 8 | 0x1FC00);
    EXPECT_EQ(bands(), std::vector<std::string> {"0 - 9 km: USER NDB"});
}

TEST(NearbyBandsTest, ABandIsTenUnitsOfTheUsersDistance)
{
    struct Case {
        double metres, factor;
        unsigned band;
    };
    // The pairs sit on either side of a band's edge: 18519 / 1852 is just under 10 and gives 0,
    // 18520 / 1852 is exactly 10 and gives 10. In between, 25300 / 1000 = 25.3 is cut down to 20.
    for (const Case& c : {Case {25300, 1000, 20}, Case {9999, 1000, 0}, Case {10000, 1000, 10}, Case {148160, 1852, 80},
                          Case {18519, 1852, 0}, Case {18520, 1852, 10}})
        EXPECT_EQ(POINearbyController::bandOf(c.metres, c.factor), c.band) << c.metres;
}

} // namespace
