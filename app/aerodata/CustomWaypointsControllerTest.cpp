/*
 * Exercises the waypoint store on three sides: the user database, the older folder of property
 * lists, and the table screen that shows the store. The database tests save through the store and
 * then read the file with the sqlite3 tool, so they check what reached the disk and not what the
 * store holds in memory. The screen tests go through a navigation controller, where popping the
 * editor triggers the save and the list is read again. Answers to prompts and reloads from other
 * threads need a turn of the main run loop before they can be checked. The shared map and the
 * editor maker are process-wide, so the fixtures that set them take them back at the end.
 */
#include "app/aerodata/CustomWaypointsController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewCell.h"
#include "app/aerodata/AirfieldCell.h"
#include "app/aerodata/WaypointCell.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"

#include <thread>

namespace {

// Identifier and coordinates are what a save insists on, so the defaults give a record that is
// accepted. No country is set, which files it under "kNotSet" unless the test adds one.
Ref<NSMutableDictionary> waypoint(const char* identifier, double latitude = 46.5, double longitude = 6.6)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(8);
    WaypointRecord::setText(record.get(), "waypoint_id", identifier);
    WaypointRecord::setDouble(record.get(), "waypoint_latitude", latitude);
    WaypointRecord::setDouble(record.get(), "waypoint_longitude", longitude);
    WaypointRecord::setInteger(record.get(), "waypoint_type", 1);
    return record;
}

// Without an id the key is left out altogether, and the save gives the runway a new row. With the
// id of a stored runway the save writes over that row instead.
Ref<NSMutableDictionary> runway(const char* designator, long long length, const char* id = nullptr)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(record.get(), "rw_id", designator);
    WaypointRecord::setInteger(record.get(), "len_ft", length);
    if (id)
        WaypointRecord::setText(record.get(), "id", id);
    return record;
}

// The items go in as they are and in the order given. That order counts on the screen, where an
// aerodrome's row shows the first runway of the list.
void setList(NSMutableDictionary* record, const char* key, std::vector<Ref<NSMutableDictionary>> items)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(items.size());
    for (auto& item : items)
        list->addObject(item);
    record->setObject(list, NSString::stringWithUTF8String(key));
}

class CustomWaypointsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands first because every check of stored rows goes through this tool; without it the
        // rest of the setup has no use.
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(device_.useOwnResources() + "/UserDatabase.sql"); }
        // The database file has to be in the device's own resources folder before the owner loads
        // it. The helper that creates it is a temporary and is gone by the end of its block,
        // before this call.
        owner_->loadDatabase();
    }
    // What the sqlite3 tool reads from the user database, rows joined by ";".
    std::string readBack(const std::string& sql)
    {
        // Despite its name, backupPath() is the live user database: rows just saved are read from
        // it. The copy the Backup button makes is at backupFilePath(). Columns stay separated by
        // the tool's "|", and no rows give an empty string.
        std::string joined;
        for (const std::string& line :
             runReferenceTool("sqlite3 -readonly '" + POISelectorPaneController::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }

    // The order of these members matters. They are destroyed from the bottom up, so the store goes
    // before the owner it borrows, the owner before the device folder that holds its database, and
    // the pool last.
    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store_ = makeRef<CustomWaypointsController>(owner_.get());
};

TEST_F(CustomWaypointsControllerTest, NewRowsTakeIdsFromFiveHundredThousand)
{
    // An empty table starts at 500000, and the next save takes one more than that.
    EXPECT_EQ(store_->addWaypoint(waypoint("FIRST").get())->text(), "500000");
    EXPECT_EQ(store_->addWaypoint(waypoint("NEXT").get())->text(), "500001");
    // The ids come from the rows in the table and not from a counter: after 500000 and 500001 have
    // been handed out, a table whose highest id is 499999 gives 500000 again, where a counter
    // would give 500002.
    TestWaypointDatabase(POISelectorPaneController::backupPath()).run("DELETE FROM waypoints; INSERT INTO waypoints (id) VALUES (499999);");
    EXPECT_EQ(store_->addWaypoint(waypoint("AFTER").get())->text(), "500000");
    Ref<NSMutableDictionary> withRunway = waypoint("RWY");
    // The two runways share one save and still get different ids, and they are numbered apart from
    // the waypoints, which have reached 500001 by now. The orientation comes from the designator:
    // "18/36" gives 18 * 10 = 180, and an empty designator gives 0.
    setList(withRunway.get(), "waypoint_runways", {runway("18/36", 2000), runway("", 500)});
    static_cast<void>(store_->addWaypoint(withRunway.get()));
    EXPECT_EQ(readBack("SELECT id, rw_orientation, user_tag FROM runways ORDER BY id;"),
              "500000|180|Pelindor user runways;500001|0|Pelindor user runways");
}

TEST_F(CustomWaypointsControllerTest, WhatIsStoredIsWhatWasTypedOrNothing)
{
    Ref<NSMutableDictionary> quoted = waypoint("O'HARE");
    // If the value were pasted into the statement, the first quote would end the text and the rest
    // would run as SQL. Bound, it comes back letter for letter. The row also shows what the store
    // fills in for a record without a country: "kNotSet", the geoindex and custom 1.
    WaypointRecord::setText(quoted.get(), "waypoint_name", "Chicago O'Hare'); DROP TABLE waypoints; --");
    ASSERT_NE(store_->addWaypoint(quoted.get()), nullptr);
    EXPECT_EQ(readBack("SELECT waypoint_name, waypoint_country, geoindex, custom FROM waypoints;"),
              "Chicago O'Hare'); DROP TABLE waypoints; --|kNotSet|49146|1");

    // Two separate reasons for a refusal: this record has an identifier but no coordinates, and
    // the one after it has coordinates but an empty identifier. The count of 1 below is the O'Hare
    // row from above.
    Ref<NSMutableDictionary> nowhere = NSMutableDictionary::dictionaryWithCapacity(1);
    WaypointRecord::setText(nowhere.get(), "waypoint_id", "NOWHERE");
    EXPECT_EQ(store_->addWaypoint(nowhere.get()), nullptr);
    EXPECT_EQ(store_->addWaypoint(waypoint("").get()), nullptr);
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints;"), "1");

    // A statement that fails takes the whole save back.
    TestWaypointDatabase(POISelectorPaneController::backupPath())
        .run("CREATE TRIGGER refuse BEFORE INSERT ON waypoints WHEN NEW.waypoint_id='FAIL' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so a runway
    // already written would stay unless the store rolled back. The count of 0 must hold whichever
    // of the two tables is written first.
    Ref<NSMutableDictionary> failing = waypoint("FAIL");
    setList(failing.get(), "waypoint_runways", {runway("09/27", 1000)});
    EXPECT_EQ(store_->addWaypoint(failing.get()), nullptr);
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "0");
}

TEST_F(CustomWaypointsControllerTest, RunwaysFollowRenamesAndDeletionsWaitForTheSave)
{
    Ref<NSMutableDictionary> field = waypoint("LSXX");
    // These become rows 500000 (09/27) and 500001 (04/22), the ids the rest of the test uses.
    setList(field.get(), "waypoint_runways", {runway("09/27", 1000), runway("04/22", 800)});
    const std::string id = store_->addWaypoint(field.get())->text();
    store_->loadWaypoints();
    // Taken from the loaded grouping and not from the record saved above, since this is how an
    // editor gets its record, row id included. The Ref keeps the record alive apart from the list
    // it sits in.
    Ref<NSMutableDictionary> saved(static_cast<NSMutableDictionary*>(
        store_->waypoints().at("kNotSet")->objectAtIndex(0).get()));
    store_->loadWaypointRunways(saved.get());

    store_->deleteRunway("500001");
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "2");  // not yet
    WaypointRecord::setText(saved.get(), "waypoint_id", "LSYY");
    // The kept runway carries its id, so its row is changed in place from 1000 to 1200 feet.
    // Nothing here names its waypoint: the store itself moves the runway to the new identifier,
    // without which it would stay behind under LSXX. The 04/22 row goes because of deleteRunway,
    // carried out by this save.
    setList(saved.get(), "waypoint_runways", {runway("09/27", 1200, "500000")});
    EXPECT_EQ(store_->addWaypoint(saved.get())->text(), id);
    EXPECT_EQ(readBack("SELECT id, waypoint_id, len_ft FROM runways;"), "500000|LSYY|1200");
}

TEST_F(CustomWaypointsControllerTest, RemovalTakesOnlyTheWaypointsOwnLists)
{
    // Runways hang on a waypoint by its identifier and not by its row id, so two waypoints called
    // TWIN share them. Removing one of the two must therefore leave the runways alone.
    Ref<NSMutableDictionary> first = waypoint("TWIN");
    setList(first.get(), "waypoint_runways", {runway("09/27", 1000)});
    const std::string firstId = store_->addWaypoint(first.get())->text();
    const std::string secondId = store_->addWaypoint(waypoint("TWIN", 45.0, 7.0).get())->text();
    // This row has custom 1, as the store's own runways do, but another tag. It survives both
    // removals, so it is the tag that marks a runway as the store's to delete.
    TestWaypointDatabase(POISelectorPaneController::backupPath())
        .run("INSERT INTO runways (waypoint_id, rw_id, custom, user_tag) VALUES ('TWIN', '01/19', 1, 'my import');");
    EXPECT_TRUE(store_->removeWaypoint(firstId, "TWIN"));
    // The other TWIN still stands: the runways stay with it.
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "2");
    EXPECT_TRUE(store_->removeWaypoint(secondId, "TWIN"));
    EXPECT_EQ(readBack("SELECT rw_id, user_tag FROM runways;"), "01/19|my import");
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints;"), "0");
}

TEST_F(CustomWaypointsControllerTest, LoadingGroupsByCountryAndValidationRefusesDuplicates)
{
    // Saved in the order ABD, abc, and expected back as abc, ABD: within a country the identifiers
    // are compared without regard to case, so "abc" comes before "abd".
    for (const char* id : {"ABD", "abc"}) {
        Ref<NSMutableDictionary> record = waypoint(id);
        WaypointRecord::setText(record.get(), "waypoint_country", "Switzerland");
        static_cast<void>(store_->addWaypoint(record.get()));
    }
    Ref<NSMutableDictionary> empty = waypoint("EMPTY");
    // An empty country ends up in the same group as a missing one, rather than in a section
    // without a title.
    WaypointRecord::setText(empty.get(), "waypoint_country", "");
    static_cast<void>(store_->addWaypoint(empty.get()));
    Ref<NSMutableDictionary> lower = waypoint("low");
    WaypointRecord::setText(lower.get(), "waypoint_country", "austria");
    static_cast<void>(store_->addWaypoint(lower.get()));

    store_->loadWaypoints();
    // The new-waypoint entry is put in front whatever the sorting says. The others are compared
    // with regard to case, unlike the identifiers: 'S' comes before 'a', and 'a' before 'k'.
    EXPECT_EQ(store_->countries(), (std::vector<std::string> {"kNewWP", "Switzerland", "austria", "kNotSet"}));
    const NSArray* swiss = store_->waypoints().at("Switzerland").get();
    ASSERT_EQ(swiss->count(), 2u);
    EXPECT_EQ(WaypointRecord::text(static_cast<NSDictionary*>(swiss->objectAtIndex(0).get()), "waypoint_id"), "abc");

    Ref<NSMutableDictionary> fresh = waypoint("X");
    // The same identifier gets two answers, depending on the record that asks. A record not yet
    // stored may not take "abc", while the stored "abc" may keep it; otherwise an existing
    // waypoint could not be saved again under its own name.
    EXPECT_FALSE(store_->validateWaypoint(fresh.get(), "abc"));
    EXPECT_TRUE(store_->validateWaypoint(fresh.get(), "NEW"));
    EXPECT_TRUE(store_->validateWaypoint(static_cast<NSDictionary*>(swiss->objectAtIndex(0).get()), "abc"));
}

// The older store: one property list per country.
class LegacyWaypointsTest : public ::testing::Test {
protected:
    // A map that counts how often it is asked to look for nearby waypoints.
    struct CountingMap : MovingMapWaypoints {
        Ref<NSArray> cachedNearbyWaypoints() override { return Ref<NSArray>(); }
        void setCachedNearbyWaypoints(Ref<NSArray>) override {}
        void sortVisibleWaypoints() override {}
        void notifyOnUpdates() override {}
        void reloadWaypoints(Ref<NSArray>) override {}
        // The one call that leaves a trace. The tests compare the count to see whether a change
        // was passed on to the map, and that a refused save was not.
        void findNearbyWaypoints() override { ++searches; }
        int searches = 0;
    };

    // The owner is handed to the stores but its database is not loaded in this fixture, so the
    // records these tests see come from the folder's files alone.
    LegacyWaypointsTest()
    {
        device_.useOwnResources();
        MovingMapWaypoints::setShared(&map_);
    }
    // The shared pointer refers to a member of this fixture. The destructor's body runs before the
    // members are destroyed, so the map is withdrawn while it still exists.
    ~LegacyWaypointsTest() override { MovingMapWaypoints::setShared(nullptr); }

    // The records are pasted in as raw XML, which lets a test write a list that does not parse as
    // easily as a good one.
    static void writeCountry(const std::string& file, const std::string& records)
    {
        TemporaryDevice::writeFile(CustomWaypointsController::customWaypointsDirectory() + "/" + file,
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" +
                                       records + "</array></plist>");
    }
    // The identifiers of a country's file, in its order; "-" when there is no file.
    static std::string fileIdentifiers(const std::string& country)
    {
        Ref<NSData> data = NSData::dataWithContentsOfFile(
            CustomWaypointsController::customWaypointsDirectory() + "/" + country + ".plist", nullptr);
        if (!data)
            return "-";
        Ref<NSObject> root = NSPropertyListSerialization::propertyListWithData(data.get(), nullptr);
        // A root that is not an array gives null here and then an empty string, which stays
        // distinct from the "-" of a missing file.
        auto* list = dynamic_cast<NSArray*>(root.get());
        std::string ids;
        for (std::size_t i = 0; list && i < list->count(); ++i)
            ids += (ids.empty() ? "" : ",") +
                   WaypointRecord::text(static_cast<NSDictionary*>(list->objectAtIndex(i).get()), "waypoint_id");
        return ids;
    }
    static std::string ids(const CustomWaypointsController* store, const std::string& country)
    {
        // at() throws for a country the store has no list for, so a missing country fails the test
        // instead of passing for an empty list.
        const NSArray* list = store->waypoints().at(country).get();
        std::string joined;
        // The comma depends on the text gathered so far and not on the position: a record without
        // identifier after "LFXX" shows as "LFXX,", while one at the very start leaves no mark.
        for (std::size_t i = 0; i < list->count(); ++i)
            joined += (joined.empty() ? "" : ",") +
                      WaypointRecord::text(static_cast<NSDictionary*>(list->objectAtIndex(i).get()), "waypoint_id");
        return joined;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    CountingMap map_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
};

TEST_F(LegacyWaypointsTest, LoadingReadsOneListPerCountryFile)
{
    writeCountry("France.plist",
                 "<dict><key>waypoint_id</key><string>LFXX</string><key>waypoint_latitude</key><real>45.5</real>"
                 "<key>waypoint_runways</key><array><dict><key>rw_id</key><string>09/27</string></dict></array></dict>"
                 "<dict><key>waypoint_name</key><string>No identifier</string></dict>");
    writeCountry("Switzerland.plist", "<dict><key>waypoint_id</key><string>LSXX</string></dict>");
    // Cut off in the middle of a record, so it does not parse. The load has to skip this file and
    // still read the others.
    writeCountry("Broken.plist", "<dict><key>waypoint_id</key>");
    TemporaryDevice::writeFile(CustomWaypointsController::customWaypointsDirectory() + "/notes.txt", "not a list");

    Ref<CustomWaypointsController> legacy = CustomWaypointsController::legacyWaypointsController(owner_.get());
    // Four files, two countries: the broken list and the file that is no .plist add nothing. The
    // records carry no country of their own, so the section names come from the file names.
    EXPECT_EQ(legacy->countries(), (std::vector<std::string> {"kNewWP", "France", "Switzerland"}));
    EXPECT_EQ(ids(legacy.get(), "France"), "LFXX,");  // a missing identifier reads as empty
    auto* first = static_cast<NSMutableDictionary*>(legacy->waypoints().at("France")->objectAtIndex(0).get());
    EXPECT_DOUBLE_EQ(WaypointRecord::number(first, "waypoint_latitude"), 45.5);
    auto* runways = dynamic_cast<NSMutableArray*>(first->objectForKey(NSString::stringWithUTF8String("waypoint_runways").get()).get());
    ASSERT_NE(runways, nullptr);
    ASSERT_EQ(runways->count(), 1u);
    // Records and runways are editable copies.
    auto* runway09 = dynamic_cast<NSMutableDictionary*>(runways->objectAtIndex(0).get());
    ASSERT_NE(runway09, nullptr);
    WaypointRecord::setText(runway09, "rw_id", "10/28");
    WaypointRecord::setText(first, "waypoint_name", "Edited");
    EXPECT_EQ(WaypointRecord::text(first, "waypoint_name"), "Edited");

    // Without a folder there is only the new-waypoint section.
    std::filesystem::remove_all(CustomWaypointsController::customWaypointsDirectory());
    // A second load on the same store: France and Switzerland must disappear, which shows that the
    // grouping is rebuilt and not added to. A missing folder counts as an empty store, not as an
    // error.
    legacy->loadLegacyWaypoints();
    EXPECT_EQ(legacy->countries(), std::vector<std::string> {"kNewWP"});
}

TEST_F(LegacyWaypointsTest, SavingFilesTheRecordUnderItsCountry)
{
    writeCountry("Switzerland.plist", "<dict><key>waypoint_id</key><string>LSMOVE</string></dict>"
                                      "<dict><key>waypoint_id</key><string>LSSTAY</string></dict>");
    writeCountry("Italy.plist", "<dict><key>waypoint_id</key><string>LIONLY</string></dict>");
    Ref<CustomWaypointsController> legacy = CustomWaypointsController::legacyWaypointsController(owner_.get());
    // Looks the record up anew at each call, because a save moves records between lists. The first
    // record of Switzerland is LSMOVE at one call below and, once that has moved, LSSTAY at the
    // next.
    auto record = [&](const std::string& country, std::size_t index) {
        return static_cast<NSMutableDictionary*>(legacy->waypoints().at(country)->objectAtIndex(index).get());
    };

    // A null country leaves the record's country as it is. That serves both saving a record again
    // in place and saving a new one that has no country.
    auto save = [&](NSMutableDictionary* saved, const char* country) {
        if (country)
            WaypointRecord::setText(saved, "waypoint_country", country);
        return legacy->addWaypointLegacy(saved);
    };
    using Countries = std::vector<std::string>;

    // New records in a new country, sorted case-sensitively in memory and in the file.
    ASSERT_TRUE(save(waypoint("abc").get(), "France"));
    ASSERT_TRUE(save(waypoint("ABD").get(), "France"));
    EXPECT_EQ(legacy->countries(), (Countries {"kNewWP", "France", "Italy", "Switzerland"}));
    // The reverse of the database store, which lists abc before ABD: here capitals sort before
    // small letters, in memory and in the file alike.
    EXPECT_EQ(fileIdentifiers("France"), "ABD,abc");
    EXPECT_EQ(ids(legacy.get(), "France"), "ABD,abc");
    // One search for each of the two saves so far.
    EXPECT_EQ(map_.searches, 2);

    // Moved to another country: it leaves the old list and file.
    ASSERT_TRUE(save(record("Switzerland", 0), "Italy"));
    // One save has to write two files. If the old country's file were left as it was, the next
    // load would list LSMOVE under both countries.
    EXPECT_EQ(fileIdentifiers("Italy"), "LIONLY,LSMOVE");
    EXPECT_EQ(fileIdentifiers("Switzerland"), "LSSTAY");
    // Saved again in place: still once.
    ASSERT_TRUE(save(record("Italy", 1), nullptr));
    // A save that put the record in without first taking it out would give LIONLY,LSMOVE,LSMOVE.
    EXPECT_EQ(fileIdentifiers("Italy"), "LIONLY,LSMOVE");

    // The last record of a country leaves: the country and its file go, its empty list stays.
    ASSERT_TRUE(save(record("Switzerland", 0), "Italy"));
    EXPECT_EQ(fileIdentifiers("Switzerland"), "-");
    EXPECT_EQ(legacy->countries(), (Countries {"kNewWP", "France", "Italy"}));
    // So waypoints() can hold a country that countries() no longer lists. Code that decides what
    // to show has to go by countries().
    EXPECT_EQ(legacy->waypoints().at("Switzerland")->count(), 0u);

    // No country: filed under "kNotSet".
    ASSERT_TRUE(save(waypoint("NONE").get(), nullptr));
    EXPECT_EQ(fileIdentifiers("kNotSet"), "NONE");

    // What was written reads back the same.
    Ref<CustomWaypointsController> reread = CustomWaypointsController::legacyWaypointsController(owner_.get());
    EXPECT_EQ(reread->countries(), (Countries {"kNewWP", "France", "Italy", "kNotSet"}));
    EXPECT_EQ(ids(reread.get(), "Italy"), "LIONLY,LSMOVE,LSSTAY");
}

TEST_F(LegacyWaypointsTest, ACountryThatCannotNameAFileInTheFolderIsRefused)
{
    Ref<CustomWaypointsController> legacy = CustomWaypointsController::legacyWaypointsController(owner_.get());
    // The country becomes part of a file path: the first name would land beside the folder, the
    // second is the folder's parent, and the third asks for a subfolder.
    for (const char* country : {"../Escape", "..", "a/b"}) {
        SCOPED_TRACE(country);
        Ref<NSMutableDictionary> record = waypoint("OUT");
        WaypointRecord::setText(record.get(), "waypoint_country", country);
        EXPECT_FALSE(legacy->addWaypointLegacy(record.get()));
    }
    // A refusal has to come before any side effect: no section is added, the folder itself is not
    // created, and the map is not asked to search.
    EXPECT_EQ(legacy->countries(), std::vector<std::string> {"kNewWP"});
    EXPECT_FALSE(std::filesystem::exists(CustomWaypointsController::customWaypointsDirectory() + "/../Escape.plist"));
    EXPECT_FALSE(std::filesystem::exists(CustomWaypointsController::customWaypointsDirectory()));
    EXPECT_EQ(map_.searches, 0);
}

// The user waypoints screen, hosted in a navigation controller of a phone's
// window, with an editor that saves when the user comes back, as the waypoint
// editor does.
class UserWaypointsScreenTest : public ::testing::Test {
protected:
    // Edits the record it was given with the test's change, and saves it
    // through the store once it has left the navigation stack.
    class SavingEditor : public UIViewController {
    public:
        // The record is shared, not copied, so what a test changes through record() is what gets
        // saved. The store is borrowed; the fixture keeps it alive.
        SavingEditor(CustomWaypointsController* store, Ref<NSMutableDictionary> record)
            : store_(store), record_(std::move(record))
        {
        }
        void viewDidDisappear(bool) override
        {
            // A screen also disappears when another one covers it. It has no navigation controller
            // once it has been popped, so the save happens on the way back to the list and not
            // before. A refused save leaves saved null.
            if (!navigationController())
                saved = store_->addWaypoint(record_.get());
        }
        NSMutableDictionary* record() const { return record_.get(); }
        Ref<NSString> saved;

    private:
        CustomWaypointsController* store_;
        Ref<NSMutableDictionary> record_;
    };

    struct CountingMap : MovingMapWaypoints {
        Ref<NSArray> cachedNearbyWaypoints() override { return Ref<NSArray>(); }
        void setCachedNearbyWaypoints(Ref<NSArray>) override {}
        void sortVisibleWaypoints() override {}
        void notifyOnUpdates() override {}
        void reloadWaypoints(Ref<NSArray>) override {}
        void findNearbyWaypoints() override { ++searches; }
        int searches = 0;
    };

    // The order counts: the database file and any further resources are in place before the owner
    // loads, and the map and the editor maker are set before the screen is shown, since showing it
    // already reads the list.
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sqlite3");
        const std::string resources = harness_.device().useOwnResources();
        { TestWaypointDatabase(resources + "/UserDatabase.sql"); }
        addResources(resources);
        owner_->loadDatabase();
        MovingMapWaypoints::setShared(&map_);
        CustomWaypointsController::setEditorMaker([this](Ref<NSMutableDictionary> record) {
            // The fixture keeps the last editor after it has been popped, so that a test can still
            // look at its record and at the result of its save.
            editor_ = makeRef<SavingEditor>(store_.get(), std::move(record));
            return Ref<UIViewController>(editor_);
        });
        navigation_ = harness_.showInNavigation(store_);
    }
    void TearDown() override
    {
        NSRunLoop::mainRunLoop()->runOnce();  // a reload still queued runs while the owner lives
        // The screen goes before its store and the store's owner do.
        harness_.leave();
        // The maker is static and captures this fixture, so it must not remain set when the
        // fixture goes.
        CustomWaypointsController::setEditorMaker(nullptr);
        MovingMapWaypoints::setShared(nullptr);
    }

    // Saves straight through the store, without the editor, so a test calls showAgain() before it
    // looks at the table. Type 3, the default, is drawn as a plain waypoint row, type 1 as an
    // aerodrome row. A refused save returns an empty string.
    std::string save(const char* identifier, const char* country, int type = 3,
                     std::vector<Ref<NSMutableDictionary>> runways = {})
    {
        Ref<NSMutableDictionary> record = waypoint(identifier);
        WaypointRecord::setInteger(record.get(), "waypoint_type", type);
        WaypointRecord::setText(record.get(), "waypoint_name", std::string("Name of ") + identifier);
        if (country)
            WaypointRecord::setText(record.get(), "waypoint_country", country);
        if (!runways.empty())
            setList(record.get(), "waypoint_runways", std::move(runways));
        Ref<NSString> id = store_->addWaypoint(record.get());
        return id ? id->text() : "";
    }
    // Before the screen is shown.
    virtual void addResources(const std::string&) {}
    // The screen shown again, as after coming back to it.
    void showAgain() { store_->viewDidAppear(false); }
    UITableView* table() { return store_->customWaypointsTable(); }
    // The sections as "title:rows", joined by " ".
    std::string sections()
    {
        // Read from the table and not from the store, so the text tells what the user would see,
        // with the titles already localized.
        std::string text;
        for (long s = 0; s < table()->numberOfSections(); ++s)
            text += (text.empty() ? "" : " ") + table()->headerTitleForSection(s) + ":" +
                    std::to_string(table()->numberOfRowsInSection(s));
        return text;
    }
    UITableViewCell* cellAt(long section, long row)
    {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, section);
        // A table has cells just for the rows in view, so the row is scrolled there first;
        // otherwise a row further down would give null.
        table()->scrollToRowAtIndexPath(path.get());
        return table()->cellForRowAtIndexPath(path.get());
    }
    std::string readBack(const std::string& sql)
    {
        std::string joined;
        for (const std::string& line :
             runReferenceTool("sqlite3 -readonly '" + POISelectorPaneController::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }
    // The Edit menu opened and answered.
    void chooseFromMenu(long button)
    {
        // Works only while the table is not being edited, as editTable() would then end the
        // editing without a menu. The reset at the end clears the record of shown sheets, so that
        // the next call again finds exactly one.
        store_->editTable();
        ASSERT_EQ(AlertPresenter::sharedPresenter()->shownActionSheets().size(), 1u);
        UIDriver::answerAlert(button);
        NSRunLoop::mainRunLoop()->runOnce();
        AlertPresenter::sharedPresenter()->reset();
    }
    std::string rightButton() { return store_->navigationItem()->rightBarButtonItem()->displayText(); }

    ScreenHarness harness_;
    CountingMap map_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store_ = makeRef<CustomWaypointsController>(owner_.get());
    Ref<SavingEditor> editor_;
    UINavigationController* navigation_ = nullptr;
};

TEST_F(UserWaypointsScreenTest, TheListGroupsByCountryUnderTheNewWaypointRow)
{
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(sections(), "New waypoint:1");  // nothing stored yet
    UITableViewCell* add = cellAt(0, 0);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->textLabel()->text()->text(), "Add a waypoint");
    EXPECT_EQ(add->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(rightButton(), "Edit");

    save("ABD", "Switzerland");
    save("abc", "Switzerland");
    save("NOPE", nullptr);  // stored under the "not set" text
    save("LSXX", "France", 1, {runway("09/27", 1000), runway("04/22", 3000)});
    save("LSZZ", "France", 1);
    showAgain();
    // The sections follow the displayed text: "Not set" stands between France and Switzerland,
    // although the waypoint was stored without a country.
    EXPECT_EQ(sections(), "New waypoint:1 France:2 Not set:1 Switzerland:2");

    // Identifiers in case-insensitive order within a country.
    auto* abc = dynamic_cast<WaypointCell*>(cellAt(3, 0));
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(abc->name()->text()->text(), "abc, Name of abc");
    EXPECT_EQ(abc->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    // An aerodrome shows its first runway, not its longest; without one "n/a".
    auto* withRunways = dynamic_cast<AirfieldCell*>(cellAt(1, 0));
    ASSERT_NE(withRunways, nullptr);
    EXPECT_EQ(withRunways->typeLabel()->text()->text(), "Runway");
    // The test runway gives just a length, so the width reads as 0 and the surface as unknown. The
    // second runway, with 3000 ft, would be shown if the longest were chosen.
    EXPECT_EQ(withRunways->type()->text()->text(), "09/27, 1000 ft x 0 ft, Unknown");
    auto* withoutRunways = dynamic_cast<AirfieldCell*>(cellAt(1, 1));
    ASSERT_NE(withoutRunways, nullptr);
    EXPECT_EQ(withoutRunways->type()->text()->text(), "n/a");
    // A reused aerodrome cell does not keep the runway of the last one.
    showAgain();
    withoutRunways = dynamic_cast<AirfieldCell*>(cellAt(1, 1));
    ASSERT_NE(withoutRunways, nullptr);
    EXPECT_EQ(withoutRunways->type()->text()->text(), "n/a");

    // Unloading lets go of the grouping and the button along with the table, so a later showing
    // has to build them again.
    store_->viewDidUnload();
    EXPECT_EQ(store_->customWaypointsTable(), nullptr);
    EXPECT_TRUE(store_->countries().empty());
    EXPECT_EQ(store_->navigationItem()->rightBarButtonItem(), nullptr);
}

TEST_F(UserWaypointsScreenTest, TheEditorAddsAndEditsAndAWaypointWithoutCoordinatesIsRefused)
{
    // The new-waypoint row opens the editor on an empty record.
    UIDriver::selectRow(table(), 0, 0);
    ASSERT_NE(editor_, nullptr);
    EXPECT_EQ(navigation_->topViewController(), editor_.get());
    EXPECT_EQ(WaypointRecord::text(editor_->record(), "waypoint_id"), "");
    // The key has to be missing, not zero. The store refuses a record by its missing coordinates,
    // so an empty record prefilled with 0 would be accepted and put at 0°, 0°.
    EXPECT_FALSE(WaypointRecord::has(editor_->record(), "waypoint_latitude"));
    WaypointRecord::setText(editor_->record(), "waypoint_id", "HOME");
    WaypointRecord::setText(editor_->record(), "waypoint_country", "Italy");
    WaypointRecord::setInteger(editor_->record(), "waypoint_type", 3);
    WaypointRecord::setDouble(editor_->record(), "waypoint_latitude", 44.1);
    WaypointRecord::setDouble(editor_->record(), "waypoint_longitude", 7.9);
    // The pop alone does the saving: the editor has left the stack, so its viewDidDisappear calls
    // addWaypoint. The list below shows the result with no call to showAgain().
    static_cast<void>(navigation_->popViewControllerAnimated(true));
    ASSERT_NE(editor_->saved, nullptr);
    EXPECT_EQ(navigation_->topViewController(), store_.get());
    EXPECT_EQ(sections(), "New waypoint:1 Italy:1");  // listed at once

    // A new waypoint left without coordinates is not stored, at 0°, 0° or anywhere.
    UIDriver::selectRow(table(), 0, 0);
    WaypointRecord::setText(editor_->record(), "waypoint_id", "LOST");
    static_cast<void>(navigation_->popViewControllerAnimated(true));
    EXPECT_EQ(editor_->saved, nullptr);
    EXPECT_EQ(sections(), "New waypoint:1 Italy:1");
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "HOME");

    // A stored row opens with its runways and frequencies; the edit is saved on return.
    TestWaypointDatabase(POISelectorPaneController::backupPath())
        .run("INSERT INTO airports_frequencies (waypoint_id, type, frequency_mhz, custom) VALUES ('HOME', 'TWR', "
             "'118.1', 1);");
    // The frequency was put in the table after the list had last been read, so finding it shows
    // that runways and frequencies are loaded when the row is opened. HOME has no runways, and
    // still its record gets the key.
    UIDriver::selectRow(table(), 1, 0);
    ASSERT_TRUE(WaypointRecord::has(editor_->record(), "waypoint_runways"));
    auto* frequencies = dynamic_cast<NSArray*>(editor_->record()->objectForKey(NSString::stringWithUTF8String("Frequencies").get()).get());
    ASSERT_NE(frequencies, nullptr);
    EXPECT_EQ(frequencies->count(), 1u);
    WaypointRecord::setText(editor_->record(), "waypoint_name", "Home field");
    static_cast<void>(navigation_->popViewControllerAnimated(true));
    auto* home = dynamic_cast<WaypointCell*>(cellAt(1, 0));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->name()->text()->text(), "HOME, Home field");
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints;"), "1");  // the same row, not a second
}

TEST_F(UserWaypointsScreenTest, RemovingRowsInEditingMode)
{
    const std::string id = save("GONE", "Spain", 1, {runway("18/36", 2000)});
    save("KEPT", "Greece");
    showAgain();
    // The menu's first answer starts editing; the button becomes Done.
    chooseFromMenu(0);
    EXPECT_TRUE(table()->isEditing());
    EXPECT_EQ(rightButton(), "Done");

    EXPECT_FALSE(table()->userDeleteRow(NSIndexPath::indexPathForRow(0, 0).get()));  // the new-waypoint row stays
    // Greece sorts before Spain, so GONE is the first row of section 2. Its runway goes with it,
    // as no other waypoint has that identifier.
    ASSERT_TRUE(table()->userDeleteRow(NSIndexPath::indexPathForRow(0, 2).get()));
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "KEPT");
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "0");
    EXPECT_EQ(sections(), "New waypoint:1 Greece:1 Spain:0");  // the section waits for the next showing
    // One search for everything so far: two saves, the refused removal and the one that went
    // through.
    EXPECT_EQ(map_.searches, 1);

    // The menu while editing only ends the editing.
    store_->editTable();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets().empty());
    EXPECT_FALSE(table()->isEditing());
    EXPECT_EQ(rightButton(), "Edit");
    showAgain();
    EXPECT_EQ(sections(), "New waypoint:1 Greece:1");
    static_cast<void>(id);
}

TEST_F(UserWaypointsScreenTest, BackupAndRestoreFromTheMenu)
{
    save("FIRST", "Norway");
    showAgain();
    // chooseFromMenu() would not do here: it resets the presenter after the answer, and the alert
    // that reports the backup would be lost before it could be read.
    store_->editTable();
    UIDriver::answerAlert(1);  // backup
    NSRunLoop::mainRunLoop()->runOnce();
    std::vector<Ref<UIAlertView>> told = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]->title()->text(), "Backup complete");
    UIDriver::answerAlert(0);
    NSRunLoop::mainRunLoop()->runOnce();
    AlertPresenter::sharedPresenter()->reset();
    EXPECT_TRUE(std::filesystem::exists(POISelectorPaneController::backupFilePath()));
    // Saved after the backup was made, so a restore can be recognised by this waypoint's absence:
    // Norway goes from two rows back to one.
    save("SECOND", "Norway");
    showAgain();
    EXPECT_EQ(sections(), "New waypoint:1 Norway:2");

    struct Case {
        long answer;
        const char* listed;
    };
    // Declining comes first because it must change nothing; after the restore, SECOND would be
    // gone and the first expectation could no longer be met.
    for (const Case& c : {Case {0, "New waypoint:1 Norway:2"}, Case {1, "New waypoint:1 Norway:1"}}) {
        SCOPED_TRACE(c.answer);
        store_->editTable();
        UIDriver::answerAlert(2);  // restore: asks first
        NSRunLoop::mainRunLoop()->runOnce();
        std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title()->text(), "Warning");
        EXPECT_EQ(alerts[0]->message()->text(),
                  "Replace every user waypoint with those of the backup? Your user airspaces stay as they are.");
        UIDriver::answerAlert(c.answer);
        NSRunLoop::mainRunLoop()->runOnce();
        // There is no showAgain() before this, so the restore has to refresh the table itself.
        EXPECT_EQ(sections(), c.listed);
        AlertPresenter::sharedPresenter()->reset();
    }
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "FIRST");

    // A backup that is no waypoint database: the user hears of it and keeps his waypoints.
    TemporaryDevice::writeFile(POISelectorPaneController::backupFilePath(), "not a database");
    store_->editTable();
    UIDriver::answerAlert(2);
    NSRunLoop::mainRunLoop()->runOnce();
    UIDriver::answerAlert(1);
    NSRunLoop::mainRunLoop()->runOnce();
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    // The presenter is not reset between the question and the failure, so both are counted: the
    // warning is at 0 and the report at 1. The unchanged rows below show that the live database
    // outlives a backup that cannot be used.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1]->message()->text(), "The backup could not be restored. Your user waypoints are unchanged.");
    UIDriver::answerAlert(0);  // no prompt is left on screen for the next test
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(sections(), "New waypoint:1 Norway:1");
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "FIRST");
}

TEST_F(UserWaypointsScreenTest, ASaveOnAnotherThreadReloadsTheTableOnTheMainThread)
{
    save("HOME", "Italy");
    showAgain();
    auto* list = store_->waypoints().at("Italy").get();
    Ref<NSMutableDictionary> record(static_cast<NSMutableDictionary*>(list->objectAtIndex(0).get()));
    WaypointRecord::setText(record.get(), "waypoint_name", "Imported name");
    Ref<NSString> saved;
    // Joined before anything is checked, so the save is finished and its result can be read here.
    // Whatever is still outstanding after that is waiting for the main thread.
    std::thread import([&] { saved = store_->addWaypoint(record.get()); });
    import.join();
    ASSERT_NE(saved, nullptr);
    auto* cell = dynamic_cast<WaypointCell*>(cellAt(1, 0));
    ASSERT_NE(cell, nullptr);
    // The new name is in the database and in the record by now, and the row still shows the old
    // one. A table may be touched on the main thread alone, so the saving thread leaves the reload
    // in the main run loop's queue, where the next turn finds it.
    EXPECT_EQ(cell->name()->text()->text(), "HOME, Name of HOME");  // not before the main thread's turn
    NSRunLoop::mainRunLoop()->runOnce();
    cell = dynamic_cast<WaypointCell*>(cellAt(1, 0));
    EXPECT_EQ(cell->name()->text()->text(), "HOME, Imported name");
}

// The screen as a person sees it, with the bundle's symbols:
// build/snapshots/aerodata-user_waypoints.png.
class UserWaypointsSnapshotTest : public UserWaypointsScreenTest {
protected:
    // Every picture of the bundle (the symbol tables are filled once, for
    // every test of the process).
    void addResources(const std::string& resources) override
    {
        // The pictures are copied flat, by file name. copy_file reports an existing target as an
        // error, so the device's folder must not already hold a picture of the same name.
        for (const auto& entry : std::filesystem::directory_iterator(BuildFolders::resources())) {
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), resources + "/" + entry.path().filename().string());
        }
    }
};

TEST_F(UserWaypointsSnapshotTest, TheListAsAPersonSeesIt)
{
    // Symbols drawn from the bundle's pictures, as the shared owner's are.
    Ref<POISelectorPaneController> symbols = makeRef<POISelectorPaneController>();
    WaypointCell::cacheSymbols();
    WaypointCell::setSymbolProvider(symbols.get());
    store_->setTitle(localizedNSString(NSString::stringWithUTF8String("kCustomWaypointEditor").get()));
    // Given a width and a surface as well, so the picture shows a runway line with every part
    // filled in. The waypoints below mix several types to get different rows and symbols into one
    // picture.
    Ref<NSMutableDictionary> asphalt = runway("05/23", 2200);
    WaypointRecord::setInteger(asphalt.get(), "wid_ft", 75);
    WaypointRecord::setInteger(asphalt.get(), "sfc_ty", 1);
    save("LSGY", "Switzerland", 1, {asphalt, runway("18/36", 900)});
    save("HOME", "Switzerland");
    save("NORTH", "Switzerland", 2);
    save("VOR1", "France", 12);
    save("CAMP", nullptr);
    showAgain();
    EXPECT_EQ(sections(), "New waypoint:1 France:1 Not set:1 Switzerland:3");
    EXPECT_EQ(cellAt(0, 0)->textLabel()->text()->text(), "Add a waypoint");
    std::unique_ptr<TestBitmap> list = harness_.snapshot("aerodata-user_waypoints.png", nullptr, 2);
    ASSERT_TRUE(list);
    // The rows are white with dark blue names.
    const PixelProbe p = list->pixels();
    // Counts with wide margins, so small differences in drawing do not matter. White needs all
    // three channels above 240. Dark blue needs little red and green but more than 90 of blue,
    // which leaves out both black text and the white background.
    EXPECT_GT(p.count(0, 200, 640, 400, [](Rgba q) { return q.r > 240 && q.g > 240 && q.b > 240; }), 20000);
    EXPECT_GT(p.count(80, 200, 600, 600, [](Rgba q) { return q.r < 60 && q.g < 100 && q.b > 90; }), 500);
    // The provider is set for the whole class of cells but belongs to this test, so it is taken
    // back while it still exists.
    WaypointCell::setSymbolProvider(nullptr);
}

}  // namespace

