#include "pelindor/aerodata/WaypointDatabaseRestore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

// What the sqlite3 command-line tool prints for the query, lines joined by "|".
std::string readBack(const std::string& path, const std::string& sql)
{
    std::string joined;
    for (const std::string& line : runReferenceTool("sqlite3 -readonly '" + path + "'", {sql}))
        joined += (joined.empty() ? "" : "|") + line;
    return joined;
}

class WaypointDatabaseRestoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TOOL("sqlite3");
        {
            TestWaypointDatabase backup(backupPath());
            backup.add({"SAVED", 3, 46.1, 6.1, true});
            backup.run(WaypointDatabaseSchema::zonesTableSQL());
            backup.run("INSERT INTO zones (zone_name) VALUES ('old airspace');");
        }
        TestWaypointDatabase user(userPath());
        user.add({"LATER", 3, 46.2, 6.2, true});
        user.run(WaypointDatabaseSchema::zonesTableSQL());
        user.run("INSERT INTO zones (zone_name) VALUES ('new airspace');");
    }
    std::string backupPath() const { return folder_.file("Backup.sql"); }
    std::string userPath() const { return folder_.file("UserDatabase.sql"); }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"pelindor-restore"};
};

TEST_F(WaypointDatabaseRestoreTest, RestoresTheWaypointsAndKeepsTodaysAirspaces)
{
    EXPECT_EQ(WaypointDatabaseRestore::restore(backupPath(), userPath()), "");
    EXPECT_EQ(readBack(userPath(), "SELECT waypoint_id FROM waypoints;"), "SAVED");
    EXPECT_EQ(readBack(userPath(), "SELECT zone_name FROM zones;"), "new airspace");
    EXPECT_EQ(readBack(userPath(), "PRAGMA integrity_check;"), "ok");
    // The backup stays as it was.
    EXPECT_EQ(readBack(backupPath(), "SELECT zone_name FROM zones;"), "old airspace");
}

TEST_F(WaypointDatabaseRestoreTest, AFileThatIsNoWaypointDatabaseIsRefusedAndNothingChanges)
{
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"text", "these are not the waypoints you are looking for"},
        {"empty", ""},
        {"truncated header", "SQLite format 3"},
    };
    for (const auto& c : cases) {
        std::ofstream(backupPath(), std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_NE(WaypointDatabaseRestore::restore(backupPath(), userPath()), "") << c.name;
        EXPECT_EQ(readBack(userPath(), "SELECT waypoint_id FROM waypoints;"), "LATER") << c.name;
    }
    // A database of another kind: an obstacle table only.
    std::remove(backupPath().c_str());
    runReferenceTool("sqlite3 '" + backupPath() + "'", {"CREATE TABLE obstacles (id INTEGER);"});
    EXPECT_EQ(WaypointDatabaseRestore::restore(backupPath(), userPath()), "the backup is not a waypoint database");
    EXPECT_EQ(readBack(userPath(), "SELECT zone_name FROM zones;"), "new airspace");
}

}  // namespace
