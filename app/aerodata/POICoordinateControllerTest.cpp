/*
 * Drives the coordinate screen as a pilot would: a record is opened in one of the modes, fields
 * are typed into or buttons tapped, the screen is popped, and the record is then read back. Since
 * the screen writes when it is left, the checks on typed values come after the pop. The coordinate
 * mode and the height unit are shared application state, so the fixture sets the mode before each
 * screen is built and puts the defaults back around every test. The cases cover display, untouched
 * records, clamping and removal, elevation units, the current position and grid input.
 */
#include "app/aerodata/POICoordinateController.h"

#include <gtest/gtest.h>

#include <string>

#include "app/aerodata/WaypointRecord.h"
#include "app/common/SettingKeys.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

// The grid mode used here; it has two text rows, the first headed "East", where modes 0 to 2 are
// the geographic ones.
constexpr int kSwissGrid = 13;

// Owns the screen under test and the harness that shows it. Each open() replaces the previous
// screen, so an AngleEntry reference taken from one screen must not be used after the next open().
class POICoordinateControllerTest : public ::testing::Test {
protected:
    // The unit lives in the user defaults and would otherwise carry over from a test that chose
    // metres.
    void SetUp() override { useMetres(false); }
    void TearDown() override
    {
        // The screen is left first, while the mode it was opened in still holds; only then does
        // the shared manager go back to mode 0.
        harness.leave();
        CoordinatesManager::sharedManager()->setMode(0, false);
    }

    static void useMetres(bool metres)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(metres ? 1 : 0),
                                                          nsString(SettingKeys::kHeightUnitKey));
    }
    // A record as the application stores it: degrees, negative for south and west, and the
    // elevation in feet whatever the display unit is.
    Ref<NSMutableDictionary> placed(double latitude, double longitude, double feet)
    {
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
        WaypointRecord::setDouble(record.get(), "waypoint_latitude", latitude);
        WaypointRecord::setDouble(record.get(), "waypoint_longitude", longitude);
        WaypointRecord::setDouble(record.get(), "waypoint_elevation", feet);
        return record;
    }
    // The screen opened on the record in the mode.
    POICoordinateController* open(Ref<NSMutableDictionary> record, int mode)
    {
        // The mode has to be set before the controller is made and shown, because its rows depend
        // on it.
        CoordinatesManager::sharedManager()->setMode(mode, false);
        screen = AbstractListController::tempController<POICoordinateController>(
            Units::sharedUnits(), [this](double& latitude, double& longitude, double& ground) {
                // A fixed aircraft position, west of Greenwich so that the sign is exercised too.
                // The ground height is read from the fixture at each call and is in metres, unlike
                // the record's feet.
                latitude = 46.2578;
                longitude = -6.9903;
                ground = groundMetres;
                return true;
            });
        screen->setWaypoint(std::move(record));
        // A plain controller goes underneath, because a navigation controller does not pop its
        // root and back() would then do nothing.
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(screen, false);
        return screen.get();
    }
    // Popping makes the screen disappear, which is when it writes the changed fields into the
    // record. The screen member still holds the controller afterwards.
    void back() { harness.navigation()->popViewControllerAnimated(false); }
    // A field without a text reads as empty, so an expected "" covers both an unset and an emptied
    // field.
    static std::string text(UITextField* field) { return field->text() ? field->text()->text() : ""; }
    static void type(UITextField* field, const char* value) { field->setText(nsString(value)); }

    ScreenHarness harness;
    Ref<POICoordinateController> screen;
    double groundMetres = 500;
};

// Checks the split into fields. For 46.2578, the fraction gives 0.2578 * 60 = 15.468 minutes,
// shown whole in mode 2; in mode 0 the remaining 0.468 * 60 = 28.08 seconds reads "28". Southern
// values show "S" and a degree text without a minus.
TEST_F(POICoordinateControllerTest, EachModeShowsThePositionItsWay)
{
    struct Case {
        int mode;
        double latitude;
        const char* sign;
        const char* degrees;
        const char* minutes;
        const char* seconds;
        bool secondsShown;
    };
    const Case cases[] = {
        {0, -45.5, "S", "45", "30", "0", true},
        {2, -45.5, "S", "45", "30.000", "", false},
        {0, 46.2578, "N", "46", "15", "28", true},
        {2, 46.2578, "N", "46", "15.468", "", false},
        // 45° 59.99960': rounded to what is shown, the next degree.
        {2, 45 + 59.9996 / 60, "N", "46", "00.000", "", false},
        {2, -(12 + 5.5 / 60), "S", "12", "05.500", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.latitude));
        open(placed(c.latitude, 7.25, 1000), c.mode);
        EXPECT_EQ(screen->latitude().sign->titleForState(UIControlStateNormal)->text(), c.sign);
        EXPECT_EQ(text(screen->latitude().degrees.get()), c.degrees);
        EXPECT_EQ(text(screen->latitude().minutes.get()), c.minutes);
        EXPECT_EQ(text(screen->latitude().seconds.get()), c.seconds);
        EXPECT_EQ(!screen->latitude().seconds->isHidden(), c.secondsShown);
        EXPECT_EQ(screen->longitude().sign->titleForState(UIControlStateNormal)->text(), "E");
        back();
    }
    // Mode 1 has no hemisphere button in use, so the sign is part of the text and the footer tells
    // the pilot so.
    open(placed(-45.5, 20, 1000), 1);
    EXPECT_EQ(screen->latitude().decimalCell->text(), "-45.500000");
    EXPECT_EQ(screen->tableView_titleForFooterInSection(screen->theTableView(), 0)->text(),
              "Decimal format, add a '-' sign for South");
    harness.snapshot("coordinates-decimal.png");
}

TEST_F(POICoordinateControllerTest, OpeningAndLeavingKeepsWhatIsStored)
{
    for (int mode : {0, 1, 2, kSwissGrid}) {
        SCOPED_TRACE(mode);
        Ref<NSMutableDictionary> record = placed(46.257812345, 6.990312345, 1234.56789);
        open(record, mode);
        if (mode == 0)
            harness.snapshot("coordinates-dms.png");
        if (mode == kSwissGrid)
            harness.snapshot("coordinates-swiss-grid.png");
        back();
        EXPECT_EQ(WaypointRecord::number(record.get(), "waypoint_latitude"), 46.257812345);
        EXPECT_EQ(WaypointRecord::number(record.get(), "waypoint_longitude"), 6.990312345);
        EXPECT_EQ(WaypointRecord::number(record.get(), "waypoint_elevation"), 1234.56789);
    }
    // A position the grid cannot show reads "n/a" and stays as it was.
    Ref<NSMutableDictionary> far = placed(-33.9, 151.2, 0);
    // The rows read "n/a" here, and leaving must not take that text for a position typed by the
    // pilot.
    open(far, kSwissGrid);
    ASSERT_NE(screen->gridCell(0), nullptr);
    EXPECT_EQ(screen->gridCell(0)->text(), "n/a");
    EXPECT_EQ(screen->gridCell(1)->text(), "n/a");
    back();
    EXPECT_EQ(WaypointRecord::number(far.get(), "waypoint_latitude"), -33.9);
    EXPECT_EQ(WaypointRecord::number(far.get(), "waypoint_longitude"), 151.2);
}

// Each case changes one coordinate. Latitude is limited to 90 and longitude to 180 on either side,
// so "181" with the sign swapped gives -180. Fields add up as degrees + minutes / 60 + seconds /
// 3600: 45, 30 and 36 make 45.51. Text that is no number, "abc", is stored as 0, while an empty
// degree field removes the key even if minutes remain.
TEST_F(POICoordinateControllerTest, WhatIsTypedIsTakenClampedOrTakenOut)
{
    struct Case {
        int mode;
        const char* degrees;  // or the decimal text in mode 1
        const char* minutes;
        const char* seconds;
        bool swapSign;
        bool latitude;  // else the longitude
        const char* stored;  // null: the key is taken out
    };
    const Case cases[] = {
        {0, "95", "0", "0", false, true, "90.000000"},
        {0, "95", "0", "0", true, true, "-90.000000"},
        {0, "45", "30", "36", true, true, "-45.510000"},
        {0, "7", "30.5", "0", false, false, "7.508333"},
        {2, "45", "30.5", "", false, true, "45.508333"},
        {2, "181", "0", "", true, false, "-180.000000"},
        {1, "-200", "", "", false, false, "-180.000000"},
        {1, "95.5", "", "", false, true, "90.000000"},
        {1, "abc", "", "", false, true, "0.000000"},
        {0, "", "30", "0", false, true, nullptr},
        {1, "", "", "", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.degrees);
        // Both start values are positive, so the buttons show N and E and one tap on the sign
        // makes the result negative.
        Ref<NSMutableDictionary> record = placed(10.5, 20.25, 0);
        open(record, c.mode);
        const POICoordinateController::AngleEntry& entry = c.latitude ? screen->latitude() : screen->longitude();
        if (c.mode == 1) {
            entry.decimalCell->setText(c.degrees);
        } else {
            type(entry.degrees.get(), c.degrees);
            type(entry.minutes.get(), c.minutes);
            type(entry.seconds.get(), c.seconds);
            if (c.swapSign)
                EXPECT_TRUE(UIDriver::tap(entry.sign.get()));
        }
        back();
        const char* key = c.latitude ? "waypoint_latitude" : "waypoint_longitude";
        EXPECT_EQ(WaypointRecord::has(record.get(), key), c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(WaypointRecord::text(record.get(), key), c.stored);
        }
        // The other coordinate was not touched.
        EXPECT_EQ(WaypointRecord::number(record.get(), c.latitude ? "waypoint_longitude" : "waypoint_latitude"),
                  c.latitude ? 20.25 : 10.5);
    }
}

// The record stays in feet whichever unit is shown: 100 m typed is stored as 100 * 3.2808399 =
// 328.083990, and reopening turns it back into "100.0".
TEST_F(POICoordinateControllerTest, ElevationInTheUsersUnitAndTheCurrentPosition)
{
    useMetres(true);
    Ref<NSMutableDictionary> record = placed(10, 20, 0);
    open(record, 0);
    EXPECT_EQ(screen->elevationUnit()->text()->text(), "m");
    type(screen->elevationCell()->field(), "100");
    back();
    EXPECT_EQ(WaypointRecord::text(record.get(), "waypoint_elevation"), "328.083990");
    open(record, 0);
    EXPECT_EQ(screen->elevationCell()->text(), "100.0");
    back();

    // The last section takes the aircraft's position and ground elevation, in every mode.
    useMetres(false);
    for (int mode : {0, 1, 2, kSwissGrid}) {
        SCOPED_TRACE(mode);
        // The record starts empty, so whatever is found in it later came from the action row.
        Ref<NSMutableDictionary> fresh = NSMutableDictionary::dictionaryWithCapacity(4);
        open(fresh, mode);
        // Counted from the end, because the number of coordinate sections depends on the mode.
        const long actions = screen->numberOfSectionsInTableView(screen->theTableView()) - 1;
        EXPECT_EQ(screen->tableView_titleForHeaderInSection(screen->theTableView(), actions)->text(), "Actions");
        UIDriver::selectRow(screen->theTableView(), actions, 0);
        // The action writes at once, before the screen is left: 500 m of ground elevation become
        // 1640.419950 ft.
        EXPECT_EQ(WaypointRecord::text(fresh.get(), "waypoint_elevation"), "1640.419950");
        EXPECT_EQ(WaypointRecord::text(fresh.get(), "waypoint_latitude"), "46.257800");
        EXPECT_EQ(screen->elevationCell()->text(), "1640.4");
        back();
        // Read again after leaving: the field shows "1640.4", and the stored elevation must not be
        // rounded to that.
        EXPECT_EQ(WaypointRecord::text(fresh.get(), "waypoint_longitude"), "-6.990300");
        EXPECT_EQ(WaypointRecord::text(fresh.get(), "waypoint_elevation"), "1640.419950");
    }
}

TEST_F(POICoordinateControllerTest, AGridPositionTypedIsReadByTheGridAndABadOneLeavesThePosition)
{
    Ref<NSMutableDictionary> record = placed(46.9511, 7.4386, 0);
    open(record, kSwissGrid);
    // Two grid fields, the elevation and the actions make four sections.
    EXPECT_EQ(screen->numberOfSectionsInTableView(screen->theTableView()), 4);
    EXPECT_EQ(screen->tableView_titleForHeaderInSection(screen->theTableView(), 0)->text(), "East");
    const std::string east = screen->gridCell(0)->text(), north = screen->gridCell(1)->text();
    back();
    // Another point typed as the grid writes it: the grid reads it back.
    std::string typed[2];
    {
        // The pool covers the components the manager returns; their texts are copied into typed
        // before it closes.
        BaseAutoreleasePool pool;
        // Uses the grid mode that open() left set in the shared manager, so the texts have the
        // form the rows expect.
        const BaseArray* components = CoordinatesManager::sharedManager()->componentsOfCoordinate(47.0, 8.0);
        ASSERT_NE(components, nullptr);
        for (uint32_t i = 0; i < 2; ++i)
            typed[i] = std::string(static_cast<const BaseString*>(components->objectAtIndex(i))->view());
    }
    open(record, kSwissGrid);
    type(screen->gridCell(0)->field(), typed[0].c_str());
    type(screen->gridCell(1)->field(), typed[1].c_str());
    back();
    // The grid texts are rounded, so the position comes back close to 47, 8 and not exactly; 1e-4
    // degrees is about 11 m of latitude.
    EXPECT_NEAR(WaypointRecord::number(record.get(), "waypoint_latitude"), 47.0, 1e-4);
    EXPECT_NEAR(WaypointRecord::number(record.get(), "waypoint_longitude"), 8.0, 1e-4);
    // The typed grid text itself is stored too, next to the degrees computed from it.
    EXPECT_EQ(WaypointRecord::text(record.get(), "1_waypoint_coord"), typed[0]);
    const double latitude = WaypointRecord::number(record.get(), "waypoint_latitude");
    open(record, kSwissGrid);
    // One unreadable field is enough to reject the grid position; the latitude saved above must
    // then be unchanged to the last bit.
    type(screen->gridCell(0)->field(), "east");
    back();
    EXPECT_EQ(WaypointRecord::number(record.get(), "waypoint_latitude"), latitude);
    EXPECT_FALSE(east.empty());
    EXPECT_NE(east, "n/a");
    EXPECT_NE(north, "n/a");
}

} // namespace
