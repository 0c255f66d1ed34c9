#include "app/aerodata/WaypointRunways.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/RunwayEditorController.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/SettingKeys.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

void useMetres(bool metres)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(metres ? 1 : 0),
                                                      nsString(SettingKeys::kRunwayUnitsKey));
}

TEST(RunwayVocabularyTest, SurfacesFromTextsAndSizeTextsInTheUsersUnit)
{
    TemporaryDevice device;
    struct Surface {
        const char* text;
        int code;
    };
    for (const Surface& s : {Surface {"CONCRETE/ASPHALT", 1}, Surface {"SAND", 6}, Surface {"Snow covered grass", 3},
                             Surface {"", 0}, Surface {"turf", 3}, Surface {"GVL", 4}, Surface {"Water", 9},
                             Surface {"ice", 8}, Surface {"Dirt", 5}, Surface {"PEM", 0}})
        EXPECT_EQ(WaypointRunways::surfaceFromString(s.text), s.code) << s.text;
    // Every surface the editor offers comes back as its own text.
    for (const std::string& surface : RunwayEditorController::surfaces())
        EXPECT_EQ(WaypointRunways::surfaceForSurfaceID(WaypointRunways::surfaceFromString(surface)), surface);

    struct Size {
        bool metres;
        const char* size;
        const char* text;
    };
    for (const Size& s : {Size {false, "1200 x 30", "3937 ft x 98 ft"}, Size {true, "1200 x 30", "1200 m x 30 m"},
                          Size {true, "1200x30", "Invalid runway size"}, Size {true, "1 x 2 x 3", "Invalid runway size"},
                          Size {true, "", "Invalid runway size"}, Size {true, "800.9 x 20", "800 m x 20 m"}}) {
        useMetres(s.metres);
        EXPECT_EQ(WaypointRunways::formattedWithUnitRunwaySize(std::string(s.size)), s.text) << s.size;
    }
}

TEST(RunwayVocabularyTest, TheMainRunwayTurnsByTheDeclinationWithinHalfACircle)
{
    struct Case {
        long long orientation;
        double declination;
        int direction;
    };
    for (const Case& c : {Case {360, -3, 177}, Case {90, 2, 92}, Case {10, -15, 175}, Case {0, 5, 0},
                          Case {-20, 5, -20}, Case {90, std::nan(""), 0}, Case {180, 0.9, 180}, Case {180, 1.2, 1},
                          Case {65536 + 90, 0, 90}})
        EXPECT_EQ(WaypointRunways::mainRunwayOrientation(c.orientation, c.declination), c.direction)
            << c.orientation << " " << c.declination;
    // A record without a direction.
    EXPECT_EQ(WaypointRunways::mainRunwayOrientation(NSMutableDictionary::dictionaryWithCapacity(1).get()), 0);
}

Ref<NSMutableDictionary> runway(const char* designator, long long length, long long width, int surface)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(5);
    WaypointRecord::setText(record.get(), "rw_id", designator);
    WaypointRecord::setText(record.get(), "len_ft", std::to_string(length));
    WaypointRecord::setText(record.get(), "wid_ft", std::to_string(width));
    WaypointRecord::setText(record.get(), "sfc_ty", std::to_string(surface));
    return record;
}

class RunwayScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(harness.device().useOwnResources() + "/UserDatabase.sql"); }
        databases->loadDatabase(nullptr);
        useMetres(false);
        WaypointRecord::setText(aerodrome.get(), "waypoint_id", "LSXX");
        WaypointRecord::setInteger(aerodrome.get(), "waypoint_type", 1);
        WaypointRecord::setDouble(aerodrome.get(), "waypoint_latitude", 46.5);
        WaypointRecord::setDouble(aerodrome.get(), "waypoint_longitude", 6.6);
    }
    void TearDown() override { harness.leave(); }

    // The aerodrome saved with these runways and read back, as the editor has it.
    void saveWith(std::vector<Ref<NSMutableDictionary>> runways)
    {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(runways.size());
        for (auto& r : runways)
            list->addObject(r);
        aerodrome->setObject(list, nsString("waypoint_runways"));
        ASSERT_NE(store->addWaypoint(aerodrome.get()), nullptr);
        aerodrome->removeObjectForKey(nsString("waypoint_runways").get());
        store->loadWaypointRunways(aerodrome.get());
    }
    WaypointRunways* openList()
    {
        list = AbstractListController::tempController<WaypointRunways>(*store);
        list->setWaypoint(aerodrome);
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(list, false);
        return list.get();
    }
    UINavigationController* navigation() { return harness.navigation(); }
    void back() { navigation()->popViewControllerAnimated(false); }
    NSArray* runways() { return dynamic_cast<NSArray*>(aerodrome->objectForKey(nsString("waypoint_runways").get()).get()); }
    NSMutableDictionary* runwayAt(std::size_t i) { return dynamic_cast<NSMutableDictionary*>(runways()->peekObjectAtIndex(i)); }
    UITableViewCell* row(long index)
    {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(index, 0);
        list->theTableView()->scrollToRowAtIndexPath(path.get());
        return list->theTableView()->cellForRowAtIndexPath(path.get());
    }
    RunwayEditorController* editor() { return dynamic_cast<RunwayEditorController*>(navigation()->topViewController()); }
    std::string stored(const std::string& sql)
    {
        std::string joined;
        for (const std::string& line : runReferenceTool(
                 "sqlite3 -readonly '" + WaypointDatabases::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }
    // The four fields typed over.
    static void type(UITextField* field, const std::string& value)
    {
        field->setText(nsString(value.c_str()));
    }

    ScreenHarness harness;
    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store = makeRef<CustomWaypointsController>(databases.get());
    Ref<NSMutableDictionary> aerodrome = NSMutableDictionary::dictionaryWithCapacity(8);
    Ref<WaypointRunways> list;
};

TEST_F(RunwayScreensTest, TheListShowsEachRunwayAndTheLongestSetsTheMainDirection)
{
    saveWith({runway("09/27", 3000, 98, 1), runway("04/22", 3000, 60, 3), runway("18/36", 800, 20, 0)});
    openList();
    EXPECT_EQ(list->title()->text(), "Runways");
    ASSERT_EQ(list->theTableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(row(0)->textLabel()->text()->text(), "09/27, Asphalt");
    EXPECT_EQ(row(0)->detailTextLabel()->text()->text(), "3000 ft x 98 ft");
    EXPECT_EQ(row(2)->textLabel()->text()->text(), "18/36, Unknown");
    EXPECT_EQ(row(3)->textLabel()->text()->text(), "Add runway…");
    EXPECT_EQ(row(3)->reuseIdentifier(), "addCell");
    EXPECT_EQ(row(3)->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(list->tableView_editingStyleForRowAtIndexPath(list->theTableView(),
                                                            NSIndexPath::indexPathForRow(3, 0).get()),
              UITableViewCellEditingStyleNone);
    harness.snapshot("runways-list.png");

    // The first of the two longest runways gives 9 x 10.
    back();
    EXPECT_EQ(WaypointRecord::integer(aerodrome.get(), "main_runway_orientation"), 90);

    // Runways of no length give no main runway.
    Ref<NSMutableArray> unmeasured = NSMutableArray::arrayWithCapacity(2);
    unmeasured->addObject(runway("09/27", 0, 0, 0));
    unmeasured->addObject(runway("01/19", 0, 0, 0));
    aerodrome->setObject(unmeasured, nsString("waypoint_runways"));
    WaypointRecord::setInteger(aerodrome.get(), "main_runway_orientation", 90);
    openList();
    back();
    EXPECT_FALSE(WaypointRecord::has(aerodrome.get(), "main_runway_orientation"));
}

TEST_F(RunwayScreensTest, ADeletedRunwayGoesWithTheSaveAndNotBefore)
{
    saveWith({runway("09/27", 3000, 98, 1), runway("04/22", 2000, 60, 3)});
    ASSERT_EQ(runways()->count(), 2u);
    openList();
    UIBarButtonItem* edit = list->navigationItem()->rightBarButtonItem();
    ASSERT_NE(edit, nullptr);
    edit->tap();
    EXPECT_TRUE(list->theTableView()->isEditing());
    EXPECT_FALSE(list->theTableView()->userDeleteRow(NSIndexPath::indexPathForRow(2, 0).get()));  // the add row
    EXPECT_TRUE(list->theTableView()->userDeleteRow(NSIndexPath::indexPathForRow(0, 0).get()));
    EXPECT_EQ(list->theTableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(runways()->count(), 1u);
    // A runway added and deleted before any save touches no row.
    list->addRunway();
    ASSERT_NE(editor(), nullptr);
    back();
    ASSERT_EQ(runways()->count(), 2u);
    EXPECT_TRUE(list->theTableView()->userDeleteRow(NSIndexPath::indexPathForRow(1, 0).get()));
    back();
    EXPECT_EQ(runways()->count(), 1u);
    EXPECT_EQ(stored("SELECT rw_id FROM runways ORDER BY id;"), "09/27;04/22");

    ASSERT_NE(store->addWaypoint(aerodrome.get()), nullptr);
    EXPECT_EQ(stored("SELECT rw_id FROM runways ORDER BY id;"), "04/22");
}

TEST_F(RunwayScreensTest, TheEditorShowsAndStoresInTheUsersUnit)
{
    struct Case {
        const char* what;
        bool metres;
        const char* designator;
        long long length, width;
        int surface;
        // shown
        const char* id1;
        const char* id2;
        const char* shownLength;
        const char* unit;
        long ticked;
        // typed (null: left as shown) and stored
        const char* typedLength;
        const char* typedId1;
        const char* storedDesignator;
        const char* storedLength;
    };
    const Case cases[] = {
        {"feet", false, "09/27", 3000, 98, 1, "09", "27", "3000", "feet", 0, nullptr, nullptr, "09/27", "3000"},
        {"metres", true, "09/27", 3000, 98, 4, "09", "27", "914", "meters", 2, "1000", nullptr, "09/27", "3281"},
        {"not a number", true, "04/22", 3000, 98, 0, "04", "22", "914", "meters", -1, "long", nullptr, "04/22", "0"},
        {"a designator without a slash keeps the fields", false, "H1", 100, 10, 3, "", "", "100", "feet", 3, nullptr,
         nullptr, "/", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useMetres(c.metres);
        Ref<NSMutableDictionary> edited = runway(c.designator, c.length, c.width, c.surface);
        Ref<RunwayEditorController> screen = RunwayEditorController::tempController();
        EXPECT_EQ(screen->title()->text(), "Runway editor");
        screen->setRunway(edited);
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(screen, false);
        EXPECT_EQ(screen->id1()->text()->text(), c.id1);
        EXPECT_EQ(screen->id2()->text()->text(), c.id2);
        EXPECT_EQ(screen->length()->text()->text(), c.shownLength);
        EXPECT_EQ(screen->lengthUnit()->text()->text(), c.unit);
        EXPECT_EQ(screen->widthUnit()->text()->text(), c.unit);
        EXPECT_EQ(screen->selectedIndex(), c.ticked);
        if (c.typedLength)
            type(screen->length(), c.typedLength);
        back();
        EXPECT_EQ(WaypointRecord::text(edited.get(), "rw_id"), c.storedDesignator);
        EXPECT_EQ(WaypointRecord::text(edited.get(), "len_ft"), c.storedLength);
        EXPECT_EQ(WaypointRecord::text(edited.get(), "sfc_ty"), std::to_string(c.ticked < 0 ? 0 : c.surface));
    }

    // 1000 m typed comes back as 1000.
    useMetres(true);
    Ref<NSMutableDictionary> edited = runway("09/27", 3281, 98, 1);
    Ref<RunwayEditorController> screen = RunwayEditorController::tempController();
    screen->setRunway(edited);
    harness.showInNavigation(makeRef<UIViewController>())->pushViewController(screen, false);
    EXPECT_EQ(screen->length()->text()->text(), "1000");
    // A surface tapped ticks it alone and is stored by its code.
    UIDriver::selectRow(screen->surfaceTable(), 2, 3);
    EXPECT_EQ(screen->selectedIndex(), 3);
    type(screen->id1(), "");
    type(screen->id2(), "");
    harness.snapshot("runway-editor.png");
    back();
    EXPECT_EQ(WaypointRecord::text(edited.get(), "sfc_ty"), "3");
    EXPECT_EQ(WaypointRecord::text(edited.get(), "rw_id"), "/");
}

TEST_F(RunwayScreensTest, ANewRunwayOpensTheEditorAndIsStoredAsShown)
{
    openList();  // an aerodrome without runways gets an empty list
    ASSERT_NE(runways(), nullptr);
    EXPECT_EQ(runways()->count(), 0u);
    UIDriver::selectRow(list->theTableView(), 0, 0);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->id1()->text()->text(), "18");
    EXPECT_EQ(editor()->id2()->text()->text(), "36");
    EXPECT_EQ(editor()->length()->text()->text(), "0");
    EXPECT_EQ(editor()->selectedIndex(), -1);
    back();
    ASSERT_EQ(runways()->count(), 1u);
    EXPECT_EQ(WaypointRecord::text(runwayAt(0), "rw_id"), "18/36");
    EXPECT_EQ(WaypointRecord::text(runwayAt(0), "len_ft"), "0");
    EXPECT_EQ(WaypointRecord::text(runwayAt(0), "wid_ft"), "0");
    EXPECT_EQ(WaypointRecord::text(runwayAt(0), "sfc_ty"), "0");

    // A runway row opens the editor on that runway; only the top screen pushes.
    UIDriver::selectRow(list->theTableView(), 0, 0);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->runway(), runwayAt(0));
    list->tableView_didSelectRowAtIndexPath(list->theTableView(), NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(navigation()->viewControllers().size(), 3u);
    back();
    back();
    ASSERT_NE(store->addWaypoint(aerodrome.get()), nullptr);
    EXPECT_EQ(stored("SELECT rw_id, len_ft, wid_ft, sfc_ty FROM runways;"), "18/36|0|0|0");
}

} // namespace
