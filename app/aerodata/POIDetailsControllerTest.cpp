/*
 * Drives the waypoint details screen against a real user database seeded with a few frequencies,
 * and checks the texts its rows show and what its actions pass on. The fixture supplies the
 * selector that owns the screen, a receiver for chosen waypoints and a map that logs its pans.
 * Tests build a record, open the screen on it inside a navigation stack, then read labels by tag
 * or call an action and look at what receiver and map collected. SetUp must seed the database
 * before the selector loads it, and TearDown takes the shared map away again.
 */
#include "app/aerodata/POIDetailsController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// Stands in for the moving map. It offers no nearby waypoints, ignores updates and logs each pan
// as a pair in argument order, longitude first.
class PanningMap : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    void panToLon(double longitude, double latitude) override { pans.push_back({longitude, latitude}); }
    std::vector<std::pair<double, double>> pans;
};

// Receives the selector's choice and keeps a counted reference, so a test can still read the
// record after the screens have closed.
class TakingOwner : public POISelectorOwner {
public:
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) override { taken.push_back(waypoint); }
    std::vector<Ref<NSMutableDictionary>> taken;
};

// Builds a record with a fixed position and a name derived from the identifier. Elevation,
// frequency and runways are left out on purpose of the caller: a test that needs them adds them,
// and the "-" expected for the elevation rests on that gap.
Ref<NSMutableDictionary> record(const char* identifier, int type)
{
    Ref<NSMutableDictionary> made = NSMutableDictionary::dictionaryWithCapacity(8);
    WaypointRecord::setText(made.get(), "waypoint_id", identifier);
    WaypointRecord::setText(made.get(), "waypoint_name", std::string("Name of ") + identifier);
    WaypointRecord::setInteger(made.get(), "waypoint_type", type);
    WaypointRecord::setDouble(made.get(), "waypoint_latitude", 46.25);
    WaypointRecord::setDouble(made.get(), "waypoint_longitude", 6.125);
    return made;
}

// Appends a runway to the record, creating the list at the first call. A null length or width
// leaves its key out altogether, which is how a test gets a runway with incomplete dimensions.
void addRunway(NSMutableDictionary* into, const char* designator, const char* length, const char* width)
{
    // A missing key gives null here, and so does a value that is no mutable array; in both cases a
    // fresh list is stored below.
    Ref<NSMutableArray> list(dynamic_cast<NSMutableArray*>(into->objectForKey(nsString("waypoint_runways").get()).get()));
    if (!list) {
        list = NSMutableArray::arrayWithCapacity(2);
        into->setObject(list, nsString("waypoint_runways"));
    }
    Ref<NSMutableDictionary> runway = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(runway.get(), "rw_id", designator);
    if (length)
        WaypointRecord::setText(runway.get(), "len_ft", length);
    if (width)
        WaypointRecord::setText(runway.get(), "wid_ft", width);
    // Every runway gets surface code "2", which the expected rows show as "Concrete".
    WaypointRecord::setText(runway.get(), "sfc_ty", "2");
    list->addObject(runway);
}

class POIDetailsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows go in before loadDatabase() below, so the selector opens a database that
        // already holds them. The TWR row has an empty description, which the aerodrome case
        // needs.
        TestWaypointDatabase user(harness.device().useOwnResources() + "/UserDatabase.sql");
        user.run("INSERT INTO airports_frequencies (waypoint_id, type, description, frequency_mhz) VALUES "
                 "('LSGG', 'TWR', '', '121.5'), ('LSGG', 'ATIS', 'Geneva information', '135.7'), "
                 "('LSGH', 'AFIS', 'Heli', '118.3');");
        owner->loadDatabase();
        owner->setOwner(&taker);
        // The map is a member of the fixture and is shared by bare pointer, so it has to be
        // withdrawn in TearDown before the fixture is destroyed.
        MovingMapWaypoints::setShared(&map);
    }
    void TearDown() override
    {
        // The screens are left first, while the shared map is still set.
        harness.leave();
        MovingMapWaypoints::setShared(nullptr);
    }

    // Opens the details on top of an empty root controller. Title and waypoint are set before the
    // push, so the record is in place when the view appears.
    Ref<POIDetailsController> open(Ref<NSMutableDictionary> waypoint)
    {
        Ref<POIDetailsController> details = POIDetailsController::tempController(*owner);
        details->setTitle(nsString(WaypointRecord::text(waypoint.get(), "waypoint_id").c_str()));
        details->setWaypoint(waypoint);
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(details, false);
        return details;
    }
    // Gives "?" when the cell has no label under the tag or the label has no text, so a "?" in an
    // expected row means that nothing is shown there.
    static std::string tagText(UITableViewCell* cell, long tag)
    {
        auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
        return label && label->text() ? label->text()->text() : "?";
    }
    // The rows of a section, each its tagged texts joined by "|".
    static std::vector<std::string> rows(POIDetailsController* details, long section, int texts)
    {
        std::vector<std::string> shown;
        UITableView* table = details->detailTableView();
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, section);
            // A table only returns cells for rows on screen, so each row is scrolled into view
            // before its cell is asked for.
            table->scrollToRowAtIndexPath(path.get());
            UITableViewCell* cell = table->cellForRowAtIndexPath(path.get());
            std::string line;
            // Tags count from 1: with two texts, a cell labelled GVA and 114.600 becomes
            // "GVA|114.600".
            for (int tag = 1; tag <= texts; ++tag)
                line += (tag > 1 ? "|" : "") + tagText(cell, tag);
            shown.push_back(line);
        }
        return shown;
    }

    // Declared first, so the harness exists before the selector is made and outlives the other
    // members.
    ScreenHarness harness;
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    TakingOwner taker;
    PanningMap map;
};

// Section 0 is the identity row, section 1 the frequencies and section 2 the runways. The cases
// vary the type and the data to show which of them decides what is listed.
TEST_F(POIDetailsControllerTest, RowsFollowTheTypeOfTheWaypoint)
{
    using Rows = std::vector<std::string>;
    // The VOR's frequency comes from the record itself, while those of the heliport and the
    // aerodrome come from the seeded table. It gets a runway all the same, so its empty runway
    // section is proved to follow from the type and not from missing data.
    Ref<NSMutableDictionary> vor = record("GVA", 12);
    WaypointRecord::setText(vor.get(), "waypoint_frequency", "114.6");
    addRunway(vor.get(), "05/23", "12000", "150");
    Ref<NSMutableDictionary> silentVor = record("SIL", 12);
    Ref<NSMutableDictionary> heliport = record("LSGH", 4);
    addRunway(heliport.get(), "H1", "100", "100");
    Ref<NSMutableDictionary> aerodrome = record("LSGG", 1);
    addRunway(aerodrome.get(), "05/23", "12795", "164");
    addRunway(aerodrome.get(), "04L/22R", "2700", nullptr);
    const struct {
        const char* what;
        Ref<NSMutableDictionary> waypoint;
        Rows frequencies, runways;
    } cases[] = {
        {"a VOR is labelled by its identifier and has no runways", vor, {"GVA|114.600"}, {}},
        {"a navaid without frequency", silentVor, {}, {}},
        {"a heliport has frequencies and no runways", heliport, {"Heli|118.300"}, {}},
        {"an aerodrome: the type stands for an empty description, a length without width is n/a",
         aerodrome,
         {"TWR|121.500", "Geneva information|135.700"},
         {"05/23|12795 ft x 164 ft|Concrete", "04L/22R|n/a|Concrete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<POIDetailsController> details = open(c.waypoint);
        EXPECT_EQ(rows(details.get(), 1, 2), c.frequencies);
        EXPECT_EQ(rows(details.get(), 2, 3), c.runways);
        // Opening the details also makes the record the selector's selected waypoint: the same
        // object, not a copy.
        EXPECT_EQ(owner->selectedWaypoint(), c.waypoint.get());
    }

    // The identity row: elevation in the user's unit, "-" without one.
    Ref<POIDetailsController> details = open(aerodrome);
    std::vector<std::string> identity = rows(details.get(), 0, 4);
    ASSERT_EQ(identity.size(), 1u);
    EXPECT_EQ(identity[0], "LSGG|Name of LSGG|?|-");
    // The screen holds this very record, so after the change it is enough to call loadDetails()
    // again.
    WaypointRecord::setInteger(aerodrome.get(), "waypoint_elevation", 1411);
    details->loadDetails();
    identity = rows(details.get(), 0, 4);
    // Takes what follows the last bar, the text with tag 4: "LSGG|Name of LSGG|?|1411 ft" gives
    // "1411 ft".
    EXPECT_EQ(identity[0].substr(identity[0].rfind('|') + 1), "1411 ft");
    UITableViewCell* cell = details->detailTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_NE(tagText(cell, POIDetailsController::kPositionTag), "?");
    EXPECT_EQ(details->tableView_heightForRowAtIndexPath(details->detailTableView(),
                                                         NSIndexPath::indexPathForRow(0, 0).get()),
              64);
    harness.snapshot("waypoint-details.png");
}

// The value may be a string or a number. Short fractions are padded to three places, and text that
// is no number counts as zero.
TEST_F(POIDetailsControllerTest, FrequenciesShowThreeDecimals)
{
    struct Case {
        Ref<NSObject> value;
        const char* text;
    };
    for (const Case& c : {Case {nsString("121.5"), "121.500"}, Case {nsString("118.3"), "118.300"},
                          Case {NSNumber::numberWithDouble(135.725), "135.725"}, Case {nsString("n/a"), "0.000"}})
        EXPECT_EQ(POIDetailsController::formattedFrequency(c.value.get()), c.text);
}

// Goes through three ways out of the selector on one navigation stack: choosing, showing on the
// map and closing. Only the first may add to the taken waypoints, so their count stays at 1
// afterwards.
TEST_F(POIDetailsControllerTest, SelectingHandsTheWaypointOnAndShowOnMapPansThere)
{
    Ref<NSMutableDictionary> aerodrome = record("LSGG", 1);
    auto root = makeRef<UIViewController>();
    harness.show(root);
    Ref<POIDetailsController> details = POIDetailsController::tempController(*owner);
    details->setWaypoint(aerodrome);
    Ref<UINavigationController> stack = makeRef<UINavigationController>(makeRef<UIViewController>());
    root->presentViewController(stack, false);
    // Names the controller that presents the selector. The test repeats this after each new
    // presentation, before it triggers the next closing.
    owner->setModalController(root.get());
    stack->pushViewController(details, false);

    details->selectWaypoint(nullptr);
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_EQ(WaypointRecord::text(taker.taken[0].get(), "waypoint_id"), "LSGG");
    EXPECT_EQ(stack->viewControllers().size(), 1u);  // popped
    EXPECT_EQ(root->presentedViewController(), nullptr);  // the selector closed

    root->presentViewController(stack, false);
    owner->setModalController(root.get());
    // The choice popped the details, so they are pushed again before the next action.
    stack->pushViewController(details, false);
    details->showOnMap(nullptr);
    ASSERT_EQ(map.pans.size(), 1u);
    // Longitude comes first, as in panToLon().
    EXPECT_EQ(map.pans[0], std::make_pair(6.125, 46.25));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(taker.taken.size(), 1u);  // nothing chosen

    // The Close button closes the selector without a choice.
    root->presentViewController(stack, false);
    owner->setModalController(root.get());
    // The button is taken from the navigation item of the details, so the test taps what the
    // screen itself installed.
    UIBarButtonItem* close = details->navigationItem()->rightBarButtonItem();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->displayText(), "Close");
    close->tap();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(taker.taken.size(), 1u);
}

} // namespace
