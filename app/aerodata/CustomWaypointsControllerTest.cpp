#include "app/aerodata/CustomWaypointsController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

Ref<NSMutableDictionary> waypoint(const char* identifier, double latitude = 46.5, double longitude = 6.6)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(8);
    WaypointRecord::setText(record.get(), "waypoint_id", identifier);
    WaypointRecord::setDouble(record.get(), "waypoint_latitude", latitude);
    WaypointRecord::setDouble(record.get(), "waypoint_longitude", longitude);
    WaypointRecord::setInteger(record.get(), "waypoint_type", 1);
    return record;
}

Ref<NSMutableDictionary> runway(const char* designator, long long length, const char* id = nullptr)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(record.get(), "rw_id", designator);
    WaypointRecord::setInteger(record.get(), "len_ft", length);
    if (id)
        WaypointRecord::setText(record.get(), "id", id);
    return record;
}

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
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(device_.useOwnResources() + "/UserDatabase.sql"); }
        owner_->loadDatabase();
    }
    // What the sqlite3 tool reads from the user database, rows joined by ";".
    std::string readBack(const std::string& sql)
    {
        std::string joined;
        for (const std::string& line :
             runReferenceTool("sqlite3 -readonly '" + POISelectorPaneController::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    Ref<POISelectorPaneController> owner_ = makeRef<POISelectorPaneController>();
    Ref<CustomWaypointsController> store_ = makeRef<CustomWaypointsController>(owner_.get());
};

TEST_F(CustomWaypointsControllerTest, NewRowsTakeIdsFromFiveHundredThousand)
{
    EXPECT_EQ(store_->addWaypoint(waypoint("FIRST").get())->text(), "500000");
    EXPECT_EQ(store_->addWaypoint(waypoint("NEXT").get())->text(), "500001");
    TestWaypointDatabase(POISelectorPaneController::backupPath()).run("DELETE FROM waypoints; INSERT INTO waypoints (id) VALUES (499999);");
    EXPECT_EQ(store_->addWaypoint(waypoint("AFTER").get())->text(), "500000");
    Ref<NSMutableDictionary> withRunway = waypoint("RWY");
    setList(withRunway.get(), "waypoint_runways", {runway("18/36", 2000), runway("", 500)});
    static_cast<void>(store_->addWaypoint(withRunway.get()));
    EXPECT_EQ(readBack("SELECT id, rw_orientation, user_tag FROM runways ORDER BY id;"),
              "500000|180|Pelindor user runways;500001|0|Pelindor user runways");
}

TEST_F(CustomWaypointsControllerTest, WhatIsStoredIsWhatWasTypedOrNothing)
{
    Ref<NSMutableDictionary> quoted = waypoint("O'HARE");
    WaypointRecord::setText(quoted.get(), "waypoint_name", "Chicago O'Hare'); DROP TABLE waypoints; --");
    ASSERT_NE(store_->addWaypoint(quoted.get()), nullptr);
    EXPECT_EQ(readBack("SELECT waypoint_name, waypoint_country, geoindex, custom FROM waypoints;"),
              "Chicago O'Hare'); DROP TABLE waypoints; --|kNotSet|49146|1");

    Ref<NSMutableDictionary> nowhere = NSMutableDictionary::dictionaryWithCapacity(1);
    WaypointRecord::setText(nowhere.get(), "waypoint_id", "NOWHERE");
    EXPECT_EQ(store_->addWaypoint(nowhere.get()), nullptr);
    EXPECT_EQ(store_->addWaypoint(waypoint("").get()), nullptr);
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints;"), "1");

    // A statement that fails takes the whole save back.
    TestWaypointDatabase(POISelectorPaneController::backupPath())
        .run("CREATE TRIGGER refuse BEFORE INSERT ON waypoints WHEN NEW.waypoint_id='FAIL' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Ref<NSMutableDictionary> failing = waypoint("FAIL");
    setList(failing.get(), "waypoint_runways", {runway("09/27", 1000)});
    EXPECT_EQ(store_->addWaypoint(failing.get()), nullptr);
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "0");
}

TEST_F(CustomWaypointsControllerTest, RunwaysFollowRenamesAndDeletionsWaitForTheSave)
{
    Ref<NSMutableDictionary> field = waypoint("LSXX");
    setList(field.get(), "waypoint_runways", {runway("09/27", 1000), runway("04/22", 800)});
    const std::string id = store_->addWaypoint(field.get())->text();
    store_->loadWaypoints();
    Ref<NSMutableDictionary> saved(static_cast<NSMutableDictionary*>(
        store_->waypoints().at("kNotSet")->objectAtIndex(0).get()));
    store_->loadWaypointRunways(saved.get());

    store_->deleteRunway("500001");
    EXPECT_EQ(readBack("SELECT count(*) FROM runways;"), "2");  // not yet
    WaypointRecord::setText(saved.get(), "waypoint_id", "LSYY");
    setList(saved.get(), "waypoint_runways", {runway("09/27", 1200, "500000")});
    EXPECT_EQ(store_->addWaypoint(saved.get())->text(), id);
    EXPECT_EQ(readBack("SELECT id, waypoint_id, len_ft FROM runways;"), "500000|LSYY|1200");
}

TEST_F(CustomWaypointsControllerTest, RemovalTakesOnlyTheWaypointsOwnLists)
{
    Ref<NSMutableDictionary> first = waypoint("TWIN");
    setList(first.get(), "waypoint_runways", {runway("09/27", 1000)});
    const std::string firstId = store_->addWaypoint(first.get())->text();
    const std::string secondId = store_->addWaypoint(waypoint("TWIN", 45.0, 7.0).get())->text();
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
    for (const char* id : {"ABD", "abc"}) {
        Ref<NSMutableDictionary> record = waypoint(id);
        WaypointRecord::setText(record.get(), "waypoint_country", "Switzerland");
        static_cast<void>(store_->addWaypoint(record.get()));
    }
    Ref<NSMutableDictionary> empty = waypoint("EMPTY");
    WaypointRecord::setText(empty.get(), "waypoint_country", "");
    static_cast<void>(store_->addWaypoint(empty.get()));
    Ref<NSMutableDictionary> lower = waypoint("low");
    WaypointRecord::setText(lower.get(), "waypoint_country", "austria");
    static_cast<void>(store_->addWaypoint(lower.get()));

    store_->loadWaypoints();
    EXPECT_EQ(store_->countries(), (std::vector<std::string> {"kNewWP", "Switzerland", "austria", "kNotSet"}));
    const NSArray* swiss = store_->waypoints().at("Switzerland").get();
    ASSERT_EQ(swiss->count(), 2u);
    EXPECT_EQ(WaypointRecord::text(static_cast<NSDictionary*>(swiss->objectAtIndex(0).get()), "waypoint_id"), "abc");

    Ref<NSMutableDictionary> fresh = waypoint("X");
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
        void findNearbyWaypoints() override { ++searches; }
        int searches = 0;
    };

    LegacyWaypointsTest()
    {
        device_.useOwnResources();
        MovingMapWaypoints::setShared(&map_);
    }
    ~LegacyWaypointsTest() override { MovingMapWaypoints::setShared(nullptr); }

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
        auto* list = dynamic_cast<NSArray*>(root.get());
        std::string ids;
        for (std::size_t i = 0; list && i < list->count(); ++i)
            ids += (ids.empty() ? "" : ",") +
                   WaypointRecord::text(static_cast<NSDictionary*>(list->objectAtIndex(i).get()), "waypoint_id");
        return ids;
    }
    static std::string ids(const CustomWaypointsController* store, const std::string& country)
    {
        const NSArray* list = store->waypoints().at(country).get();
        std::string joined;
        for (std::size_t i = 0; i < list->count(); ++i)
            joined += (joined.empty() ? "" : ",") +
                      WaypointRecord::text(static_cast<NSDictionary*>(list->objectAtIndex(i).get()), "waypoint_id");
        return joined;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    CountingMap map_;
    Ref<POISelectorPaneController> owner_ = makeRef<POISelectorPaneController>();
};

TEST_F(LegacyWaypointsTest, LoadingReadsOneListPerCountryFile)
{
    writeCountry("France.plist",
                 "<dict><key>waypoint_id</key><string>LFXX</string><key>waypoint_latitude</key><real>45.5</real>"
                 "<key>waypoint_runways</key><array><dict><key>rw_id</key><string>09/27</string></dict></array></dict>"
                 "<dict><key>waypoint_name</key><string>No identifier</string></dict>");
    writeCountry("Switzerland.plist", "<dict><key>waypoint_id</key><string>LSXX</string></dict>");
    writeCountry("Broken.plist", "<dict><key>waypoint_id</key>");
    TemporaryDevice::writeFile(CustomWaypointsController::customWaypointsDirectory() + "/notes.txt", "not a list");

    Ref<CustomWaypointsController> legacy = CustomWaypointsController::legacyWaypointsController(owner_.get());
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
    legacy->loadLegacyWaypoints();
    EXPECT_EQ(legacy->countries(), std::vector<std::string> {"kNewWP"});
}

TEST_F(LegacyWaypointsTest, SavingFilesTheRecordUnderItsCountry)
{
    writeCountry("Switzerland.plist", "<dict><key>waypoint_id</key><string>LSMOVE</string></dict>"
                                      "<dict><key>waypoint_id</key><string>LSSTAY</string></dict>");
    writeCountry("Italy.plist", "<dict><key>waypoint_id</key><string>LIONLY</string></dict>");
    Ref<CustomWaypointsController> legacy = CustomWaypointsController::legacyWaypointsController(owner_.get());
    auto record = [&](const std::string& country, std::size_t index) {
        return static_cast<NSMutableDictionary*>(legacy->waypoints().at(country)->objectAtIndex(index).get());
    };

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
    EXPECT_EQ(fileIdentifiers("France"), "ABD,abc");
    EXPECT_EQ(ids(legacy.get(), "France"), "ABD,abc");
    EXPECT_EQ(map_.searches, 2);

    // Moved to another country: it leaves the old list and file.
    ASSERT_TRUE(save(record("Switzerland", 0), "Italy"));
    EXPECT_EQ(fileIdentifiers("Italy"), "LIONLY,LSMOVE");
    EXPECT_EQ(fileIdentifiers("Switzerland"), "LSSTAY");
    // Saved again in place: still once.
    ASSERT_TRUE(save(record("Italy", 1), nullptr));
    EXPECT_EQ(fileIdentifiers("Italy"), "LIONLY,LSMOVE");

    // The last record of a country leaves: the country and its file go, its empty list stays.
    ASSERT_TRUE(save(record("Switzerland", 0), "Italy"));
    EXPECT_EQ(fileIdentifiers("Switzerland"), "-");
    EXPECT_EQ(legacy->countries(), (Countries {"kNewWP", "France", "Italy"}));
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
    for (const char* country : {"../Escape", "..", "a/b"}) {
        SCOPED_TRACE(country);
        Ref<NSMutableDictionary> record = waypoint("OUT");
        WaypointRecord::setText(record.get(), "waypoint_country", country);
        EXPECT_FALSE(legacy->addWaypointLegacy(record.get()));
    }
    EXPECT_EQ(legacy->countries(), std::vector<std::string> {"kNewWP"});
    EXPECT_FALSE(std::filesystem::exists(CustomWaypointsController::customWaypointsDirectory() + "/../Escape.plist"));
    EXPECT_FALSE(std::filesystem::exists(CustomWaypointsController::customWaypointsDirectory()));
    EXPECT_EQ(map_.searches, 0);
}

}  // namespace
