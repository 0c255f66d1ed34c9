/*
 * Runs the waypoint databases' start-up load on a temporary device and looks at what is open, what
 * is announced and what becomes of a damaged user database. The fixture prepares a user template
 * and a two-aerodrome built-in file, then records the object of every load notification, which is
 * how the tests tell who a load speaks for. The tests make their own databases, apart from the
 * last one, which goes through the process-wide pair and so leaves that pair loaded for whatever
 * runs later in the process.
 */
#include "app/aerodata/WaypointDatabases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/CaughtDamagedFiles.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// A device with the user database's template and a built-in database of two
// aerodromes, and the objects of the load notifications as they arrive.
class WaypointDatabasesTest : public ::testing::Test {
protected:
    // The template and the built-in file must be in place before a test calls loadDatabase, since
    // the load installs and opens from them.
    WaypointDatabasesTest()
    {
        { TestWaypointDatabase(device_.useOwnResources() + "/UserDatabase.sql"); }
        const std::string waypoints = device_.root() + "/waypoints";
        std::filesystem::create_directories(waypoints);
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(waypoints.c_str()));
        TestWaypointDatabase(waypoints + "/waypoints.db")
            .add({"LSGG", 1, 46.238, 6.109, false, "Geneve", "Switzerland"})
            .add({"LSGS", 1, 46.219, 7.327, false, "Sion", "Switzerland"});
        for (const char* name : {WaypointDatabases::kLoadProgressNotification, WaypointDatabases::kLoadDoneNotification})
            NSNotificationCenter::defaultCenter()->addObserver(
                this, [this](NSNotification* notification) { senders_.push_back(notification->object()); },
                NSString::stringWithUTF8String(name).get(), nullptr);
    }
    // The observer lambda holds `this`, so it has to be removed before the fixture goes; the
    // waypoints path is process-wide and is reset for the next test.
    ~WaypointDatabasesTest() override
    {
        NSNotificationCenter::defaultCenter()->removeObserver(this);
        StoragePaths::setWaypointsPath(nullptr);
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    // Bare pointers, compared for identity and not followed, so a sender may be gone by the time
    // it is checked.
    std::vector<const NSObject*> senders_;
};

TEST_F(WaypointDatabasesTest, NothingIsOpenUntilTheLoadAndTheLoadSpeaksForItsOwner)
{
    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    EXPECT_EQ(databases->userDatabase(), nullptr);
    EXPECT_EQ(databases->magneticModel(), nullptr);
    // Before the load there is no data source to search, so a lookup answers nil instead of
    // failing.
    EXPECT_EQ(databases->findAirportWithIdent("LSGG"), nullptr);

    databases->loadDatabase();
    EXPECT_NE(databases->userDatabase(), nullptr);
    EXPECT_NE(databases->magneticModel(), nullptr);
    // backupPath is where the working user database lies, despite its name; the backup copy has
    // its own path, backupFilePath.
    EXPECT_TRUE(std::filesystem::exists(WaypointDatabases::backupPath()));
    EXPECT_EQ(WaypointRecord::text(databases->findAirportWithIdent("LSGS").get(), "waypoint_name"), "Sion");
    // Two is the least a load can post: one progress message and the closing one.
    ASSERT_GE(senders_.size(), 2u);
    for (const NSObject* sender : senders_)
        EXPECT_EQ(sender, databases.get()) << "without an owner the databases announce themselves";

    // Loaded for a selector, the notifications name the selector.
    senders_.clear();
    Ref<NSObject> selector = makeRef<NSObject>();
    databases->loadDatabase(selector.get());
    ASSERT_GE(senders_.size(), 2u);
    for (const NSObject* sender : senders_)
        EXPECT_EQ(sender, selector.get());
}

TEST_F(WaypointDatabasesTest, ADamagedUserDatabaseIsKeptAsideAndANewOneStarted)
{
    const std::string template_ = TemporaryDevice::readFile(NSBundle::mainBundle()->resourcePath()->text() +
                                                            "/UserDatabase.sql");
    const struct {
        const char* name;
        // SQLite's file header is the first 100 bytes. The first case has no valid byte anywhere,
        // the second keeps valid pages behind a ruined header.
        std::string content;
    } cases[] = {
        {"garbage", std::string(3000, '\x7f')},
        {"its header overwritten", std::string(100, 'x') + template_.substr(100)},
    };
    const std::string folder = WaypointDatabases::databasesPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaughtDamagedFiles caught;
        TemporaryDevice::writeFile(WaypointDatabases::backupPath(), c.content);
        Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
        databases->loadDatabase();
        ASSERT_EQ(caught.notices().size(), 1u);
        EXPECT_EQ(caught.notices()[0].what, "user waypoint database");
        EXPECT_EQ(TemporaryDevice::readFile(caught.notices()[0].keptAs), c.content) << "kept untouched";
        // rfind with position 0 can match at the start alone, so this tests the prefix: same
        // folder, new name.
        EXPECT_EQ(caught.notices()[0].keptAs.rfind(folder + "/UserDatabase-damaged-", 0), 0u);

        // The new one is the template, and takes user waypoints.
        ASSERT_NE(databases->userDatabase(), nullptr);
        EXPECT_FALSE(databases->userDatabase()->isDamaged());
        EXPECT_TRUE(databases->userDatabase()->executeQuery(
            NSString::stringWithUTF8String("INSERT INTO waypoints (waypoint_id) VALUES ('MYWPT')").get(), nullptr));
        // The file in place is now a sound one, so a second load has nothing to set aside and the
        // count stays at one.
        databases->loadDatabase();
        EXPECT_EQ(caught.notices().size(), 1u) << "told once";
        // Both files go, so the next case starts with its own damaged content and nothing kept
        // from this one.
        std::filesystem::remove(caught.notices()[0].keptAs);
        std::filesystem::remove(WaypointDatabases::backupPath());
    }
}

// The shared selector is a view on the shared databases: what it loads,
// every other user of the shared databases reads, and its notifications
// still come from it.
TEST_F(WaypointDatabasesTest, TheSharedSelectorWorksOnTheSharedDatabases)
{
    POISelectorPaneController* selector = POISelectorPaneController::sharedPOIDatabase();
    WaypointDatabases* shared = WaypointDatabases::sharedDatabases();
    ASSERT_EQ(selector->databases(), shared);
    EXPECT_EQ(WaypointDatabases::sharedDatabases(), shared) << "one for the process";

    selector->loadDatabase();
    EXPECT_EQ(selector->userDatabase(), shared->userDatabase());
    ASSERT_NE(shared->userDatabase(), nullptr);
    EXPECT_EQ(WaypointRecord::text(shared->findAirportWithIdent("LSGG").get(), "waypoint_name"), "Geneve");
    ASSERT_FALSE(senders_.empty());
    // The last notification recorded belongs to this load, so it must name the selector even
    // though the shared databases did the work.
    EXPECT_EQ(senders_.back(), selector);

    // A selector of its own (as tests make) shares nothing with them.
    Ref<POISelectorPaneController> own = makeRef<POISelectorPaneController>();
    EXPECT_NE(own->databases(), shared);
    EXPECT_EQ(own->userDatabase(), nullptr);
}

} // namespace
