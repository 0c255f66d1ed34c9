// The user waypoint editor over a store of its own: its rows per type, what
// they show, the field screens it opens, and when it saves.
#include "app/aerodata/CustomWaypoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/POINameIDController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointRunways.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// A runway record as the store and the runway list use it, lengths in feet. Without `id` it stands
// for a runway that has not been stored yet.
Ref<NSMutableDictionary> runway(const char* designator, long long length, long long width, const char* id = nullptr)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(5);
    WaypointRecord::setText(record.get(), "rw_id", designator);
    WaypointRecord::setInteger(record.get(), "len_ft", length);
    WaypointRecord::setInteger(record.get(), "wid_ft", width);
    if (id)
        WaypointRecord::setText(record.get(), "id", id);
    return record;
}

// Puts the same dictionaries into the list, not copies, and replaces any list already under the
// key.
void setList(NSMutableDictionary* record, const char* key, std::vector<Ref<NSMutableDictionary>> items)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(items.size());
    for (auto& item : items)
        list->addObject(item);
    record->setObject(list, nsString(key));
}

// Gives each test a user database, a store and a complete aerodrome record of its own. push() and
// present() open the editor in its two ways, and stored() reads what really reached the database
// file.
class CustomWaypointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // stored() needs the sqlite3 command line tool, so without it the test is skipped before
        // anything is set up.
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(harness.device().useOwnResources() + "/UserDatabase.sql"); }
        // The database file is created just above and closed again at the end of its braces, so it
        // is complete when it is loaded here.
        databases->loadDatabase(nullptr);
        // Unit setting 0 gives runway sizes in feet, which the expected "1200 ft x 30 ft" depends
        // on. The coordinates mode is fixed as well, because the manager is shared and could carry
        // a mode over from another test.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(0),
                                                          nsString(SettingKeys::kRunwayUnitsKey));
        CoordinatesManager::sharedManager()->setMode(0, false);
        // Identifier, type and both coordinates make a record the store accepts; tests take away
        // or blank the part they are about.
        WaypointRecord::setText(record.get(), "waypoint_id", "LSXX");
        WaypointRecord::setText(record.get(), "waypoint_name", "Home field");
        WaypointRecord::setInteger(record.get(), "waypoint_type", 1);
        WaypointRecord::setDouble(record.get(), "waypoint_latitude", 46.5);
        WaypointRecord::setDouble(record.get(), "waypoint_longitude", 6.6);
    }
    // Takes the screens down while the store and the countries they refer to still exist.
    void TearDown() override { harness.leave(); }

    // The store and the countries are passed by reference, so the fixture has to outlive the
    // editor. The position source reports a fixed place and always succeeds.
    CustomWaypoint::Services services()
    {
        return {*store, Units::sharedUnits(), *countries, [](double& latitude, double& longitude, double& ground) {
                    latitude = 46.25;
                    longitude = 7.5;
                    ground = 500;
                    return true;
                }};
    }
    // Pushed over a first screen, as the user waypoints screen does.
    CustomWaypoint* push(Ref<NSMutableDictionary> waypoint)
    {
        editor = CustomWaypoint::tempController(services());
        editor->setWaypoint(std::move(waypoint));
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(editor, false);
        return editor.get();
    }
    // Presented over the window's root, as the map does.
    CustomWaypoint* present(Ref<NSMutableDictionary> waypoint)
    {
        harness.show(makeRef<UIViewController>());
        Ref<UINavigationController> navigation = CustomWaypoint::tempNavigationController(editor, services());
        editor->setWaypoint(std::move(waypoint));
        editor->setSavedHandler([this](const std::string& rowId) { savedRows.push_back(rowId); });
        harness.window()->rootViewController()->presentViewController(navigation, false);
        return editor.get();
    }
    // Null once a pushed editor has been popped, so a test that goes back past the editor cannot
    // use it afterwards.
    UINavigationController* stack() { return editor->navigationController(); }
    void back() { stack()->popViewControllerAnimated(false); }
    std::vector<std::string> rowValues()
    {
        std::vector<std::string> values;
        UITableView* table = editor->theTableView();
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, 0);
            // Each row is scrolled into view first, because the table has cells only for rows on
            // screen.
            table->scrollToRowAtIndexPath(path.get());
            values.push_back(table->cellForRowAtIndexPath(path.get())->detailTextLabel()->text()->text());
        }
        return values;
    }
    std::vector<std::string> alertTitles()
    {
        std::vector<std::string> titles;
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            titles.push_back(alert->title()->text());
        return titles;
    }
    // Asks the file through a separate read-only process, so data held only in the app's memory
    // does not count as stored. Columns are parted by "|" and rows by ";", and no rows at all give
    // the empty string.
    std::string stored(const std::string& sql)
    {
        std::string joined;
        for (const std::string& line :
             runReferenceTool("sqlite3 -readonly '" + WaypointDatabases::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }

    // Members go in reverse order, so the pool declared first outlives the rest, and the databases
    // outlive the store that was given a plain pointer to them.
    BaseAutoreleasePool pool;
    ScreenHarness harness;
    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store = makeRef<CustomWaypointsController>(databases.get());
    Ref<ActiveCountriesController> countries = makeRef<ActiveCountriesController>();
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(8);
    Ref<CustomWaypoint> editor;
    std::vector<std::string> savedRows;
};

// Changes the type on a record whose editor is already open: the layout is worked out anew on each
// call, with nothing to refresh but the table.
TEST_F(CustomWaypointTest, TheRowsFollowTheType)
{
    const std::vector<std::string> airfield = {"name",         "waypoint_type",    "waypoint_country",
                                               "kCoordinates", "waypoint_runways", "kFrequencies"};
    const std::vector<std::string> navaid = {"name", "waypoint_type", "waypoint_country", "kCoordinates", "kFrequency"};
    const std::vector<std::string> fix = {"name", "waypoint_type", "waypoint_country", "kCoordinates"};
    struct Case {
        long long type;  // -1: none
        const std::vector<std::string>& rows;
    };
    push(record);
    // 9 and 10 are the two sides of the limit where the navaid rows start. The last case removes
    // the type altogether and must give the same rows as a fix.
    for (const Case& c : {Case {1, airfield}, Case {4, airfield}, Case {5, airfield}, Case {6, fix}, Case {7, fix},
                          Case {3, fix}, Case {9, fix}, Case {10, navaid}, Case {12, navaid}, Case {-1, fix}}) {
        if (c.type < 0)
            record->removeObjectForKey(nsString("waypoint_type").get());
        else
            WaypointRecord::setInteger(record.get(), "waypoint_type", c.type);
        EXPECT_EQ(editor->waypointLayout(), c.rows) << c.type;
        editor->theTableView()->reloadData();
        EXPECT_EQ(editor->theTableView()->numberOfRowsInSection(0), static_cast<long>(c.rows.size())) << c.type;
        // The coordinates are the fourth row of all three layouts, so row 3 holds for each case.
        EXPECT_TRUE(editor->isWaypointRow(3));
        EXPECT_FALSE(editor->isWaypointRow(0));
    }
    // The coordinates row is half again as tall.
    UITableView* table = editor->theTableView();
    EXPECT_EQ(editor->tableView_heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(3, 0).get()),
              1.5 * table->rowHeight());
    EXPECT_EQ(editor->tableView_heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0).get()),
              table->rowHeight());
}

// Checks the rows on screen first, then asks valueForKey() directly for the special cases, which
// needs no reload of the table.
TEST_F(CustomWaypointTest, EachRowShowsItsValueOrNotSet)
{
    const std::string notSet = localized("kNotSet");
    // The longer runway is second in the list, so taking simply the first one would fail here.
    setList(record.get(), "waypoint_runways", {runway("09/27", 800, 20), runway("18/36", 1200, 30)});
    push(record);
    std::vector<std::string> values = rowValues();
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], "LSXX\nHome field");
    EXPECT_EQ(values[1], "Aerodrome");
    EXPECT_EQ(values[2], notSet);
    EXPECT_NE(values[3], notSet);
    // Latitude and longitude stand on lines of their own. The exact wording is left to the
    // coordinates manager and not checked here.
    EXPECT_NE(values[3].find('\n'), std::string::npos) << values[3];
    EXPECT_EQ(values[4], "18/36\n1200 ft x 30 ft");  // the longest
    EXPECT_EQ(values[5], notSet);
    harness.snapshot("user-waypoint-editor.png");

    // Two of one length: the first; one runway: that one.
    struct Runways {
        std::vector<Ref<NSMutableDictionary>> list;
        const char* shown;
    };
    // With 1200 ft twice the earlier runway stays, told apart by its width of 30. A lone runway of
    // 0 ft is shown too, not taken as missing.
    for (const Runways& r : {Runways {{runway("09/27", 1200, 30), runway("18/36", 1200, 20)}, "09/27\n1200 ft x 30 ft"},
                             Runways {{runway("04/22", 0, 0)}, "04/22\n0 ft x 0 ft"}}) {
        setList(record.get(), "waypoint_runways", r.list);
        EXPECT_EQ(editor->valueForKey("waypoint_runways"), r.shown);
    }

    // Identity: either part alone.
    WaypointRecord::setText(record.get(), "waypoint_name", "");
    EXPECT_EQ(editor->valueForKey("name"), "LSXX");
    WaypointRecord::setText(record.get(), "waypoint_id", "");
    WaypointRecord::setText(record.get(), "waypoint_name", "Field");
    EXPECT_EQ(editor->valueForKey("name"), "Field");

    // A navaid's frequency and channel: an empty one shows "-", a missing one none.
    WaypointRecord::setText(record.get(), "waypoint_frequency", "116.60");
    // The record is still an aerodrome, which has no such row; valueForKey() answers by key
    // whatever the type.
    WaypointRecord::setText(record.get(), "waypoint_channel", "");
    const std::string shown = editor->valueForKey("kFrequency");
    EXPECT_NE(shown.find("116.60"), std::string::npos) << shown;
    EXPECT_NE(shown.find("-"), std::string::npos) << shown;
    record->removeObjectForKey(nsString("waypoint_channel").get());
    EXPECT_EQ(editor->valueForKey("kFrequency"), "");

    // The row shows just the number of entries, so two empty dictionaries are enough to give "2".
    setList(record.get(), "Frequencies", {NSMutableDictionary::dictionaryWithCapacity(1),
                                          NSMutableDictionary::dictionaryWithCapacity(1)});
    EXPECT_EQ(editor->valueForKey("kFrequencies"), "2");
    // One missing coordinate is enough for the row to count as not set; the longitude is still
    // there.
    record->removeObjectForKey(nsString("waypoint_latitude").get());
    EXPECT_EQ(editor->valueForKey("kCoordinates"), "");
}

// Follows a new waypoint from the name screen that opens by itself to the point where the other
// rows respond.
TEST_F(CustomWaypointTest, ANewWaypointStartsInTheIdentifierEditorOnceAndOtherRowsWaitForIt)
{
    Ref<NSMutableDictionary> fresh = NSMutableDictionary::dictionaryWithCapacity(2);
    WaypointRecord::setText(fresh.get(), "waypoint_id", "");
    // The editor appears as part of the push, finds no identifier and at once pushes the name
    // screen over itself.
    push(fresh);
    ASSERT_NE(dynamic_cast<POINameIDController*>(stack()->topViewController()), nullptr);
    // Leaves the name screen without entering anything, so the editor appears a second time with
    // the identifier still empty.
    back();
    EXPECT_EQ(stack()->topViewController(), editor.get());  // not opened again

    // Clears the list of shown alerts, so the check below sees only the one this tap brings up.
    AlertPresenter::sharedPresenter()->reset();
    UIDriver::selectRow(editor->theTableView(), 0, 3);
    EXPECT_EQ(stack()->topViewController(), editor.get());
    EXPECT_EQ(alertTitles(), std::vector<std::string> {localized("kMissingIdentifier")});
    AlertPresenter::sharedPresenter()->pushAnswer(0);

    // With an identifier every row opens its screen, which gets the record and its key.
    WaypointRecord::setText(fresh.get(), "waypoint_id", "NEW1");
    // The same tap as before, now let through because the identifier is read from the record at
    // each tap.
    UIDriver::selectRow(editor->theTableView(), 0, 3);
    auto* coordinates = dynamic_cast<POICoordinateController*>(stack()->topViewController());
    ASSERT_NE(coordinates, nullptr);
    // Compares pointers: the field screen must hold this very record, since the editor relies on
    // edits arriving in it.
    EXPECT_EQ(coordinates->waypoint(), fresh.get());
    EXPECT_EQ(coordinates->theKey(), "kCoordinates");
}

// The editor disappears twice here, first covered by a field screen and then popped, and only the
// second time may it write.
TEST_F(CustomWaypointTest, GoingBackSavesOnceAndASubScreenDoesNot)
{
    WaypointRecord::setInteger(record.get(), "waypoint_type", 3);
    push(record);
    UIDriver::selectRow(editor->theTableView(), 0, 0);
    ASSERT_NE(dynamic_cast<POINameIDController*>(stack()->topViewController()), nullptr);
    back();
    // The name screen has come and gone, but the editor stayed on the stack throughout, so nothing
    // is stored yet.
    EXPECT_EQ(stored("SELECT count(*) FROM waypoints WHERE custom=1;"), "0");
    // Pops the editor itself, and now the record is written. No alert must appear with a save that
    // succeeds.
    back();
    EXPECT_EQ(stored("SELECT waypoint_id, waypoint_name FROM waypoints WHERE custom=1;"), "LSXX|Home field");
    EXPECT_TRUE(alertTitles().empty());
}

// A refused record is tried both ways, because the pushed editor is gone by the time the store
// refuses, while the modal one can stay open.
TEST_F(CustomWaypointTest, AWaypointWithoutCoordinatesIsNotWrittenAndTheEditorSaysSo)
{
    // Latitude alone is not a position, so the store has to refuse the record.
    record->removeObjectForKey(nsString("waypoint_longitude").get());
    // Pushed: going back writes nothing and tells the pilot.
    push(record);
    back();
    EXPECT_EQ(stored("SELECT count(*) FROM waypoints WHERE custom=1;"), "0");
    EXPECT_EQ(alertTitles(), std::vector<std::string> {localized("kWaypointNotSaved")});
    AlertPresenter::sharedPresenter()->pushAnswer(0);
    // Ends the pushed scene, so the modal editor starts from a fresh window.
    harness.leave();

    // Modal: Done writes nothing, the map hears nothing and the editor stays.
    AlertPresenter::sharedPresenter()->reset();
    present(record);
    editor->closeModal();
    EXPECT_EQ(stored("SELECT count(*) FROM waypoints WHERE custom=1;"), "0");
    EXPECT_TRUE(savedRows.empty());
    // A controller still presented over the root shows that the editor did not close after the
    // refusal.
    EXPECT_NE(harness.window()->rootViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(alertTitles(), std::vector<std::string> {localized("kWaypointNotSaved")});
    AlertPresenter::sharedPresenter()->pushAnswer(0);
}

// One database runs through the whole test: a Done that is refused, a Done that stores, a Cancel
// after a deletion, and a save of another waypoint that would bring a leftover deletion to light.
TEST_F(CustomWaypointTest, TheModalEditorSavesOnDoneAndCancelWritesAndDeletesNothing)
{
    present(record);
    ASSERT_NE(editor->navigationItem()->rightBarButtonItem(), nullptr);
    ASSERT_NE(editor->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(stack()->title()->text(), localized("kCustomWaypoint"));

    // Done without identifier: nothing written, the map hears nothing.
    WaypointRecord::setText(record.get(), "waypoint_id", "");
    // Stopped by the identifier check before the store is asked, which is why the title differs
    // from that of a refused save.
    editor->closeModal();
    EXPECT_EQ(stored("SELECT count(*) FROM waypoints WHERE custom=1;"), "0");
    EXPECT_TRUE(savedRows.empty());
    EXPECT_EQ(alertTitles(), std::vector<std::string> {localized("kMissingIdentifier")});
    AlertPresenter::sharedPresenter()->pushAnswer(0);

    // Done: stored, the map told the row, the editor gone.
    WaypointRecord::setText(record.get(), "waypoint_id", "LSXX");
    setList(record.get(), "waypoint_runways", {runway("09/27", 1000, 30)});
    // Goes through the button, so its link to closeModal() is tested too, where the calls above
    // went there directly.
    editor->navigationItem()->rightBarButtonItem()->tap();
    ASSERT_EQ(savedRows.size(), 1u);
    // The id handed to the map must be that of the row in the database, as the map has no other
    // way to find the new waypoint.
    EXPECT_EQ(stored("SELECT id FROM waypoints WHERE custom=1;"), savedRows[0]);
    EXPECT_EQ(harness.window()->rootViewController()->presentedViewController(), nullptr);

    // The stored aerodrome opened again: its runway deleted in the list, then Cancel.
    store->loadWaypoints();
    // The copy drops its runway list and takes on the stored row id, so that the runways come back
    // from the database with ids of their own, as for a waypoint opened from the list.
    Ref<NSMutableDictionary> again = NSMutableDictionary::dictionaryWithDictionary(record.get());
    again->removeObjectForKey(nsString("waypoint_runways").get());
    WaypointRecord::setText(again.get(), "id", savedRows[0]);
    store->loadWaypointRunways(again.get());
    present(again);
    // Row 4 of the airfield layout holds the runways.
    UIDriver::selectRow(editor->theTableView(), 0, 4);
    auto* runways = dynamic_cast<WaypointRunways*>(stack()->topViewController());
    ASSERT_NE(runways, nullptr);
    // Deletes the one runway in the list. The database is not touched yet: the deletion waits in
    // the store for the editor's save.
    runways->tableView_commitEditingStyle(runways->theTableView(), UITableViewCellEditingStyleDelete,
                                          NSIndexPath::indexPathForRow(0, 0).get());
    back();
    // Cancel has to drop the waiting deletion as well as close, so the runway must still be in the
    // file afterwards.
    editor->navigationItem()->leftBarButtonItem()->tap();
    EXPECT_EQ(harness.window()->rootViewController()->presentedViewController(), nullptr);
    EXPECT_EQ(stored("SELECT rw_id FROM runways WHERE custom=1;"), "09/27");

    // A later save of another waypoint carries out no deletion left from the cancelled editor.
    Ref<NSMutableDictionary> other = NSMutableDictionary::dictionaryWithDictionary(record.get());
    // Without runways of its own, this waypoint adds none to the table, so the "09/27" found below
    // can only be that of the first one.
    other->removeObjectForKey(nsString("waypoint_runways").get());
    WaypointRecord::setText(other.get(), "waypoint_id", "LSYY");
    ASSERT_NE(store->addWaypoint(other.get()), nullptr);
    EXPECT_EQ(stored("SELECT rw_id FROM runways WHERE custom=1;"), "09/27");
    // Still the single id from Done: neither the Cancel nor the save made directly on the store
    // calls the handler.
    EXPECT_EQ(savedRows.size(), 1u);
}

}  // namespace
