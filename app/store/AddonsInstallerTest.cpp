/*
 * Runs the built-in database update on a temporary device and checks which waypoint database ends
 * up installed, when the sources are notified and what a failed copy leaves. The fixture points
 * the storage paths into that device; each test writes a shipped file into the resources, sets up
 * what is installed and calls the update. A watcher notes the installed origin at each
 * notification, which makes the order of unload, copy and reload visible.
 */
#include "app/store/AddonsInstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/store/BuiltInDatabaseTestSupport.h"
#include "pelindor/store/PackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/DatabaseFile.h"

namespace {

// The origin marker of the installed waypoint database ("" when none).
std::string originOf(const std::string& path)
{
    const std::vector<std::string> names = columnTexts(path, "SELECT name FROM origin");
    return names.empty() ? std::string() : names.front();
}

// Each "mdb_loaded_*" notification with the database's origin at that moment.
class DatabaseWatcher : public BaseObject {
public:
    explicit DatabaseWatcher(std::string path) : path_(std::move(path))
    {
        NotificationCenter::defaultCenter()->addObserver(
            this, BaseString::stringWithCString(AddonsInstaller::kUnloadAllSourcesNotification));
        NotificationCenter::defaultCenter()->addObserver(
            this, BaseString::stringWithCString(AddonsInstaller::kReloadAllSourcesNotification));
    }
    ~DatabaseWatcher() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString* name, BaseObject*, BaseObject*) override
    {
        // Opening the database inside the notification dates the copy: on a first install the
        // unload entry ends at the colon, while the reload entry already ends in "shipped".
        seen.push_back(std::string(name->view()) + ":" + originOf(path_));
        return nullptr;
    }
    std::vector<std::string> seen;

private:
    std::string path_;
};

class AddonsInstallerTest : public ::testing::Test {
protected:
    AddonsInstallerTest()
    {
        resources_ = device_.useOwnResources();
        StoragePaths::setWaypointsPath(BaseString::stringWithCString((device_.root() + "/waypoints").c_str()));
        StoragePaths::setAirspacesPath(BaseString::stringWithCString((device_.root() + "/airspaces").c_str()));
    }
    ~AddonsInstallerTest() override
    {
        // The paths are static and outlive the fixture, so they are cleared before another test
        // can pick up this device's folders.
        StoragePaths::setWaypointsPath(nullptr);
        StoragePaths::setAirspacesPath(nullptr);
    }
    std::string installed() const { return device_.root() + "/waypoints/waypoints.db"; }
    std::string installedOrigin() const { return originOf(installed()); }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    std::string resources_;
    // The initialiser calls installed(), which reads device_, so this member must stay declared
    // after device_.
    DatabaseWatcher watcher_ {installed()};
    std::vector<std::string>& seen_ = watcher_.seen;
};

TEST_F(AddonsInstallerTest, ANewerBakeReplacesTheInstalledCopyBetweenTheNotifications)
{
    writeDatabase(resources_ + "/waypoints.db", 200, "shipped");
    // First start: nothing installed yet.
    EXPECT_TRUE(AddonsInstaller::sharedInstaller()->updateBuiltInDatabases());
    EXPECT_EQ(installedOrigin(), "shipped");
    EXPECT_EQ(seen_, (std::vector<std::string> {"mdb_loaded_unload_all_sources:",
                                                 "mdb_loaded_reload_all_sources:shipped"}));
    EXPECT_EQ(AddonsInstaller::bakeTimestamp(installed()), 200);
    // The copy is a database that the sqlite3 tool reads.
    EXPECT_EQ(ShellCommand::outputOf("sqlite3 '" + installed() + "' 'SELECT timestamp FROM bake'"), "200\n");

    struct Case {
        long long shipped, installed;
        const char* expected;
    };
    // A date of -1 makes writeDatabase leave out the bake table. Only a strictly newer date
    // replaces the copy: 300 over 200 and 5 over a missing table's 0 do, while 200 over 200 and 0
    // over 0 do not.
    const Case cases[] = {
        {300, 200, "shipped"},     // newer
        {200, 200, "installed"},   // same
        {100, 200, "installed"},   // older
        {0, -1, "installed"},      // shipped without a date
        {-1, -1, "installed"},     // shipped without the table
        {5, -1, "shipped"},        // installed without the table counts as 0
    };
    for (const Case& c : cases) {
        // writeDatabase issues plain CREATE TABLE statements, which fail on a file that already
        // has those tables, so the previous case's files go first.
        std::filesystem::remove(resources_ + "/waypoints.db");
        std::filesystem::remove(installed());
        writeDatabase(resources_ + "/waypoints.db", c.shipped, "shipped");
        writeDatabase(installed(), c.installed, "installed");
        seen_.clear();
        EXPECT_TRUE(AddonsInstaller::sharedInstaller()->updateBuiltInDatabases());
        EXPECT_EQ(installedOrigin(), c.expected) << c.shipped << " over " << c.installed;
        // A copy sends the unload and reload pair; a skipped one sends nothing, so sources are not
        // made to reopen an unchanged file.
        EXPECT_EQ(seen_.size(), std::string(c.expected) == "shipped" ? 2u : 0u);
    }
}

TEST_F(AddonsInstallerTest, AFailedCopyIsReportedAndLeavesNoHalfFileBehind)
{
    writeDatabase(resources_ + "/waypoints.db", 300, "shipped");
    // A folder where the installed file should be: the rename onto it fails.
    const std::string folder = device_.root() + "/waypoints";
    // This makes waypoints.db itself a folder, and its child lets the test see that the failed
    // update did not clear it away.
    std::filesystem::create_directories(installed() + "/kept");
    EXPECT_FALSE(AddonsInstaller::sharedInstaller()->updateBuiltInDatabases());
    EXPECT_TRUE(std::filesystem::exists(installed() + "/kept"));
    std::vector<std::string> names;
    // The whole folder is listed because a temporary file left beside the target would show up as
    // a second name.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, (std::vector<std::string> {"waypoints.db"}));
    // The sources were told to reopen what they had.
    EXPECT_EQ(seen_.size(), 2u);
}

}  // namespace
