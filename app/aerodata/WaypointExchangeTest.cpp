/*
 * Drives the exchange end to end over a user database on a temporary device and checks the results
 * with outside tools. Rows are set up through a separate connection, files go through importItem,
 * and the sqlite3 program reads the database back, so the code under test does not vouch for
 * itself. Python's csv module, gpsbabel and a GPX schema check play the same part for exported
 * tables and GPX files. A recording map stands in as the shared one and notes the thread of each
 * repeated search. Tests whose tool is not installed are skipped.
 */
#include "app/aerodata/WaypointExchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "pelindor/flights/GpxTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

// Takes the length from the string, so contents with a zero byte inside arrive whole; the backup
// test sends such bytes.
Ref<NSData> bytesOf(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

std::string textOf(const NSData* data)
{
    // A nil result gets a text of its own, so a failed comparison shows it apart from an empty
    // file.
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("<nil>");
}

std::string fileText(const std::string& path)
{
    // Binary mode keeps every byte, which the backup comparisons depend on. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string testdata(const std::string& name)
{
    return (BuildFolders::source() / "app/aerodata/testdata" / name).string();
}

// Where the map was asked to look for its nearby waypoints again, and on
// which threads.
class MapRecorder : public MovingMapWaypoints {
public:
    // This and the next four answer with nothing or do nothing, since the tests look at the
    // repeated searches alone.
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    void findNearbyWaypoints() override
    {
        // An import may run on another thread than the test, so the list is written and copied
        // under the lock.
        std::lock_guard<std::mutex> guard(lock);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> calls()
    {
        std::lock_guard<std::mutex> guard(lock);
        return threads;
    }

private:
    std::mutex lock;
    std::vector<std::thread::id> threads;
};

// Members are built in the order they are declared: the device comes before the databases, and the
// databases before the store and the exchange, which both take a pointer to them. Destruction runs
// the other way, so the pointers stay valid to the end.
class WaypointExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test in this fixture reads its results through the sqlite3 program.
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase(device_.useOwnResources() + "/UserDatabase.sql"); }
        // Comes after the template is written, because the load makes the user database from it.
        owner_->loadDatabase();
        MovingMapWaypoints::setShared(&map_);
    }
    void TearDown() override
    {
        // Searches queued by an import look up the shared map when they run, so the loop is
        // emptied while the recorder is still installed.
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        MovingMapWaypoints::setShared(nullptr);
    }

    // The rows as the sqlite3 tool reads them from the user database, joined by ";".
    std::string readBack(const std::string& sql)
    {
        // Every line the tool prints is one row, its columns parted by "|", so two rows of two
        // columns read as "a|b;c|d".
        std::string joined;
        for (const std::string& line : runReferenceTool("sqlite3 -readonly '" + WaypointDatabases::backupPath() + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }
    // Works on a connection of its own and tells the exchange nothing, so no map search is
    // recorded for these writes.
    void write(const std::string& sql) { TestWaypointDatabase(WaypointDatabases::backupPath()).run(sql.c_str()); }

    bool import(const std::string& text, const std::string& name, std::string* message = nullptr)
    {
        Ref<NSString> log;
        const bool imported = exchange_->importItem(bytesOf(text).get(), nsString(name).get(), &log);
        // Distinguishes an untouched log from an empty message; a table or GPX import that
        // succeeds leaves the log untouched.
        if (message)
            *message = log ? log->text() : "<none>";
        return imported;
    }
    bool importFile(const std::string& path, std::string* message = nullptr)
    {
        // Passes the bare file name, as an upload would, since the name decides the import route.
        return import(fileText(path), std::filesystem::path(path).filename().string(), message);
    }

    std::vector<std::string> listing()
    {
        std::vector<std::string> entries;
        Ref<NSArray> files = exchange_->availableVirtualFiles();
        for (std::size_t i = 0; i < files->count(); ++i) {
            const auto* file = static_cast<const NSDictionary*>(files->objectAtIndex(i).get());
            // One entry per file in the form "name | id | description", so a whole listing
            // compares in one step and in order.
            entries.push_back(WaypointRecord::text(file, "file_name") + " | " + WaypointRecord::text(file, "file_id") +
                              " | " + WaypointRecord::text(file, "file_description"));
        }
        return entries;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    MapRecorder map_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
    Ref<CustomWaypointsController> store_ = makeRef<CustomWaypointsController>(owner_.get());
    Ref<WaypointExchange> exchange_ = makeRef<WaypointExchange>(owner_.get(), store_);
};

TEST_F(WaypointExchangeTest, EachTagOfEachTableIsOneFile)
{
    // Tag "abc" has two user runways and one with custom 0, which makes "3 runways". "not mine"
    // has no user row and 'E' has no tag, so neither is listed. The doubled quote in 'O''Neil/1.2'
    // is SQL for a single one.
    write("INSERT INTO waypoints (waypoint_id, custom, user_tag) VALUES ('A', 1, 'abc'), ('B', 1, 'my points'),"
          "('C', 1, 'my points'), ('D', 0, 'not mine'), ('E', 1, NULL);"
          "INSERT INTO runways (waypoint_id, custom, user_tag) VALUES ('A', 1, 'abc'), ('A', 1, 'abc'), ('A', 0, 'abc');"
          "INSERT INTO airports_frequencies (waypoint_id, custom, user_tag) VALUES ('A', 1, 'O''Neil/1.2');");
    // Counts take every row of a listed tag; a tag without a user row is none of the user's files.
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             "abc | abc.waypoints | 1 waypoint",
                             "my points | my%20points.waypoints | 2 waypoints",
                             "abc | abc.runways | 3 runways",
                             "O'Neil/1.2 | O%27Neil%2f1.2.airports_frequencies | 1 frequency",
                         }));
}

TEST_F(WaypointExchangeTest, AnExportedTableReadsAsTheDatabaseRows)
{
    SKIP_WITHOUT_TOOL("python3");
    // The upload puts longitude before latitude and leaves out several columns, while the export
    // has its own fixed order, so values have to be matched by column name. Quotes, an apostrophe
    // and an accented letter must come through unchanged.
    ASSERT_TRUE(import("waypoint_id\twaypoint_name\twaypoint_type\twaypoint_longitude\twaypoint_latitude\t"
                       "waypoint_elevation\twaypoint_country\n"
                       "LSGB\tBex \"Rh\xC3\xB4ne\"\t1\t6.9903\t46.2578\t1312\tSwitzerland\n"
                       "O'HARE\tChicago O'Hare\t1\t-87.904842\t41.978603\t672\t\n"
                       "PT\t\t3\t0.5\t-0.25\t0\tFrance\n",
                       "Bob's%20file.txt"));
    // The tag is the upload's base name with its escape resolved. The extension "txt" plays no
    // part, and the listed id escapes both the apostrophe and the space.
    ASSERT_EQ(listing(), std::vector<std::string>{"Bob's file | Bob%27s%20file.waypoints | 3 waypoints"});
    TemporaryFolder folder {"pelindor-exchange"};
    const std::string exported = folder.path() + "/exported.tsv";
    // The unnamed stream closes at the end of the statement, so the file is complete before Python
    // opens it.
    std::ofstream(exported, std::ios::binary) << textOf(exchange_->virtualItemForID(nsString("Bob%27s%20file.waypoints").get()).get());
    // Python's csv module, tab dialect without quoting, reads the header and the rows.
    const std::vector<std::string> read = runReferenceTool(
        "python3 -c 'import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), delimiter=\"\\t\", "
        "quoting=csv.QUOTE_NONE):\n"
        "    assert row[-1] == \"\"\n"
        "    print(\"|\".join(row[:-1]))' '" + exported + "'",
        {});
    // The header and the three imported rows.
    ASSERT_EQ(read.size(), 4u);
    // The exported header becomes the column list of the query below, so the database is asked for
    // the same columns in the same order as the file.
    std::string columns = read[0];
    std::replace(columns.begin(), columns.end(), '|', ',');
    EXPECT_EQ(columns, "waypoint_id,waypoint_name,waypoint_type,waypoint_latitude,waypoint_longitude,waypoint_elevation,"
                       "waypoint_country,waypoint_state,waypoint_channel,waypoint_frequency,main_runway_orientation,"
                       "weight,data");
    const std::string rows = readBack("SELECT " + columns + " FROM waypoints WHERE user_tag='Bob''s file' ORDER BY id;");
    EXPECT_EQ(read[1] + ";" + read[2] + ";" + read[3], rows);
    // Checks a row against written-out values too, as file and database could agree and still both
    // be wrong, for instance with latitude and longitude swapped.
    EXPECT_NE(rows.find("Bex \"Rh\xC3\xB4ne\"|1|46.2578|6.9903|1312.0|Switzerland"), std::string::npos) << rows;
}

TEST_F(WaypointExchangeTest, TheTagRuleIsOneForTheThreeTables)
{
    // Whatever the table, the file's name with its escapes resolved is the tag,
    // so an exported file comes back under the tag it left with.
    for (const char* table : {"waypoints", "runways", "airports_frequencies"}) {
        SCOPED_TRACE(table);
        // Each header holds a small set of columns for its table, with one data row.
        const std::string header = std::string(table) == "waypoints"
                                       ? "waypoint_id\twaypoint_longitude\twaypoint_latitude\twaypoint_type\nW\t1\t2\t3\n"
                                   : std::string(table) == "runways"
                                       ? "waypoint_id\trw_id\twid_ft\tlen_ft\tsfc_ty\nW\t18\t98\t3000\t1\n"
                                       : "waypoint_id\tfrequency_mhz\ttype\tdescription\nW\t121.500\tTWR\tTower\n";
        std::string message;
        // "my%20file%2e2." and the table name resolve to the tag "my file.2".
        ASSERT_TRUE(import(header, std::string("my%20file%2e2.") + table, &message)) << message;
        // The exported id writes the tag's dot plainly, unlike the first upload. Splitting at the
        // last dot still yields the same tag.
        const std::string id = std::string("my%20file.2.") + table;
        const std::string exported = textOf(exchange_->virtualItemForID(nsString(id).get()).get());
        // A second import under the same tag adds rows and replaces none, so the one row and its
        // re-imported copy count 2. A different tag would show up as a second group.
        ASSERT_TRUE(import(exported, id, &message)) << message;
        EXPECT_EQ(readBack(std::string("SELECT user_tag, count(*) FROM ") + table + " GROUP BY user_tag;"),
                  "my file.2|2");
    }
    // The rows of the earlier rounds are still there: one file for each table.
    EXPECT_EQ(listing().size(), 3u);
}

TEST_F(WaypointExchangeTest, DeletionTakesTheRowsOfTheTagFromTheNamedTableOnly)
{
    // The zones table also has a user_tag column, so it would make a working target if the table
    // name were not checked.
    write(WaypointDatabaseSchema::zonesTableSQL());
    write("INSERT INTO waypoints (waypoint_id, custom, user_tag) VALUES ('A', 1, 'x''y');"
          "INSERT INTO runways (waypoint_id, custom, user_tag) VALUES ('A', 1, 'x''y'), ('B', 1, 'other');"
          "INSERT INTO zones (zone_name, custom, user_tag) VALUES ('Z', 1, 'x''y');");
    // Four ids that must be refused: a table outside the three, asked for deletion and for export,
    // an id without a dot, and a known name with more text behind it. The last is compared whole,
    // so it matches no table.
    EXPECT_FALSE(exchange_->deleteVirtualItemWithID(nsString("x%27y.zones").get()));
    EXPECT_FALSE(exchange_->deleteVirtualItemWithID(nsString("x%27y").get()));
    EXPECT_FALSE(exchange_->deleteVirtualItemWithID(nsString("x%27y.runways;DROP TABLE zones").get()));
    EXPECT_EQ(exchange_->virtualItemForID(nsString("x%27y.zones").get()), nullptr);
    EXPECT_TRUE(exchange_->deleteVirtualItemWithID(nsString("x%27y.runways").get()));
    // Runway 'B' carries another tag and stays; the waypoint and the zone share the deleted tag
    // but sit in other tables.
    EXPECT_EQ(readBack("SELECT waypoint_id, user_tag FROM runways;"), "B|other");
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints;"), "1");
    EXPECT_EQ(readBack("SELECT count(*) FROM zones;"), "1");
    // The refused deletions caused no search. The successful one ran on the main thread, so its
    // search has already happened without turning the run loop.
    EXPECT_EQ(map_.calls().size(), 1u);
}

TEST_F(WaypointExchangeTest, ABackupThatIsNoWaypointDatabaseChangesNothing)
{
    write("INSERT INTO waypoints (waypoint_id, custom, user_tag) VALUES ('MINE', 1, 'Pelindor user waypoint');");
    // Makes a known backup first, so the loop can tell a kept one from an overwritten one.
    owner_->backupUserWaypoints();
    const std::string backup = fileText(WaypointDatabases::backupFilePath());
    std::string message;
    // Three uploads that are no database: plain text, the 16-byte SQLite signature followed by
    // rubbish, and no bytes at all. The zero byte is added separately because a string literal
    // would end at it.
    for (const std::string& bytes : {std::string("not a database"), std::string("SQLite format 3") + '\0' + "garbage",
                                     std::string()}) {
        EXPECT_FALSE(import(bytes, "UserWaypointsbackup.sql", &message));
        EXPECT_EQ(message, "Invalid file.");
        EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "MINE");
        // Compared byte for byte: a refused upload must not have reached the stored backup even
        // for a moment that lasts.
        EXPECT_EQ(fileText(WaypointDatabases::backupFilePath()), backup);
    }

    // A waypoint database replaces the user's, and is the backup from then on.
    TemporaryFolder folder {"pelindor-backup"};
    // The inner block closes the new database before its file is read, so the bytes are complete.
    const std::string other = folder.path() + "/other.sql";
    { TestWaypointDatabase(other).run("INSERT INTO waypoints (waypoint_id, custom) VALUES ('THEIRS', 1);"); }
    const std::string bytes = fileText(other);
    EXPECT_TRUE(import(bytes, "UserWaypointsbackup.sql", &message));
    EXPECT_EQ(message, "Your waypoints database was restored successfully !");
    // The restore replaces the rows and does not merge them, so 'MINE' is gone.
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints;"), "THEIRS");
    EXPECT_EQ(fileText(WaypointDatabases::backupFilePath()), bytes);
}

TEST_F(WaypointExchangeTest, GpxFilesWrittenByGpsbabelImportToTheirValues)
{
    SKIP_WITHOUT_TOOL("gpsbabel");
    // Points far apart, so none is taken for another.
    struct Point {
        // One row per route through the naming and elevation rules: an airport, a point with
        // description and symbol, one with neither, and one below sea level without a symbol.
        const char* name;
        double latitude, longitude;
        const char* metres;  // "" without elevation
        const char* desc;
        const char* sym;
        int type;
        const char* storedName;  // gpsbabel writes the name as desc when there is none
    } points[] = {
        {"LSGB", 46.2578, 6.9903, "", "Bex", "Airport", 1, "Bex"},
        {"HILL", 45.5, 5.5, "1234.5", "Top of the hill", "Summit", 3, "Top of the hill Summit"},
        {"PLAIN", 44.25, -1.125, "", "", "", 3, "PLAIN "},
        {"LOW", -33.9, 151.2, "-12", "Below", "", 3, "Below "},
    };
    TemporaryFolder folder {"pelindor-gpsbabel"};
    // The stream's default of six significant digits is enough for each coordinate above; a longer
    // one would be rounded here before gpsbabel saw it.
    std::ofstream csv(folder.path() + "/points.csv");
    csv << "Name,Latitude,Longitude,Altitude,Description,Symbol\n";
    for (const Point& p : points)
        csv << p.name << "," << p.latitude << "," << p.longitude << "," << p.metres << "," << p.desc << "," << p.sym
            << "\n";
    // Flushes the file before gpsbabel, a separate process, reads it.
    csv.close();
    for (const char* version : {"1.0", "1.1"}) {
        SCOPED_TRACE(version);
        // Without this the second version's points would lie on those of the first and be skipped
        // as already known.
        write("DELETE FROM waypoints;");
        const std::string gpx = folder.path() + "/points-" + version + ".gpx";
        ASSERT_EQ(runTool("gpsbabel -i unicsv -f '" + folder.path() + "/points.csv' -o gpx,gpxver=" + version + " -F '" +
                          gpx + "'")
                      .status,
                  0);
        if (std::string(version) == "1.1") {
            const ToolRun valid = checkValidGPX11(gpx);
            EXPECT_TRUE(valid.status == 0 || valid.status == -2) << valid.output;
        }
        std::string message;
        ASSERT_TRUE(importFile(gpx, &message)) << message;
        for (const Point& p : points) {
            SCOPED_TRACE(p.name);
            // An empty string has a terminating zero as its first character and so means no
            // elevation, stored as 0. Otherwise "1234.5" gives about 4050.197 feet and "-12" about
            // -39.370.
            const double feet = *p.metres ? std::stod(p.metres) * 3.2808399 : 0;
            const std::vector<std::string> row = runReferenceTool(
                "sqlite3 -readonly '" + WaypointDatabases::backupPath() + "'",
                {std::string("SELECT waypoint_name, waypoint_type, waypoint_latitude, waypoint_longitude, "
                             "waypoint_elevation, user_tag, custom FROM waypoints WHERE waypoint_id='") +
                 p.name + "';"});
            ASSERT_EQ(row.size(), 1u);
            // Cuts the row at each "|"; the text after the last one is added once the loop ends,
            // so seven columns give seven fields even when one is empty. The stored names contain
            // no bar.
            const std::vector<std::string> fields = [&] {
                std::vector<std::string> parts;
                std::string rest = row[0];
                for (std::size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
                    parts.push_back(rest.substr(0, bar));
                parts.push_back(rest);
                return parts;
            }();
            ASSERT_EQ(fields.size(), 7u);
            EXPECT_EQ(fields[0], p.storedName);
            EXPECT_EQ(fields[1], std::to_string(p.type));
            // Numbers have passed through several text forms by now, so they are compared within a
            // tolerance and not as strings.
            EXPECT_NEAR(std::stod(fields[2]), p.latitude, 1e-6);
            EXPECT_NEAR(std::stod(fields[3]), p.longitude, 1e-6);
            EXPECT_NEAR(std::stod(fields[4]), feet, 1e-3);
            // Tag and custom mark are not in the GPX file; the store adds them, which is what puts
            // GPX points in the user's listing.
            EXPECT_EQ(fields[5], CustomWaypointsController::kWaypointTag);
            EXPECT_EQ(fields[6], "1");
        }
    }
}

TEST_F(WaypointExchangeTest, RealGpxFilesImportTheirWaypointsOnly)
{
    std::string message;
    ASSERT_TRUE(importFile(testdata("gpsbabel-reference/pocketfms_wp.gpx"), &message)) << message;
    // Names in this file end in a space. A description "EDBX " with no symbol gets the joining
    // space as well, hence two spaces before the bar.
    EXPECT_EQ(readBack("SELECT waypoint_id, waypoint_name, waypoint_latitude FROM waypoints ORDER BY id;"),
              "EDBX |EDBX  |51.158882;Horka,NOL(GM) |Horka,NOL(GM)  |51.3027;RO(EDBR)-N |RO(EDBR)-N  |51.343624;"
              "EDBR |EDBR  |51.363167");
    write("DELETE FROM waypoints;");
    // Route and track points are no waypoints; elevations below sea level stay below.
    ASSERT_TRUE(importFile(testdata("gpsbabel-reference/gpxpassthrough11.gpx"), &message)) << message;
    // Ids are cut to twelve characters and elevations, in feet, rounded to two decimals to keep
    // the expectation readable. Three rows show that nothing but the waypoints came in.
    EXPECT_EQ(readBack("SELECT substr(waypoint_id, 1, 12), round(waypoint_elevation, 2) FROM waypoints ORDER BY id;"),
              "Head east on|1572.51;Turn right a|-182.41;Arrive at: F|-220.8");
}

TEST_F(WaypointExchangeTest, GpxPointsTheStoreCannotTakeAreSkippedAndSaid)
{
    // Collects the messages of every import in this test, so later checks search the text of all
    // of them.
    CapturingDiagnostics diagnostics;
    std::string message;
    ASSERT_TRUE(importFile(testdata("airport-without-desc.gpx"), &message)) << message;
    // An airport takes its description alone as name, without the joining space, so a missing
    // description leaves the name empty between the two bars.
    EXPECT_EQ(readBack("SELECT waypoint_id, waypoint_name, waypoint_type FROM waypoints;"), "LSZB||1");
    EXPECT_NE(diagnostics.text().find("No name found, Ignored waypoint"), std::string::npos);

    // Positions that are no finite number in range, and a point at the same place as one known.
    const std::string gpx = R"(<?xml version="1.0"?><gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="NaN" lon="7"><name>NAN</name></wpt><wpt lat="46" lon="inf"><name>INF</name></wpt>
<wpt lat="91" lon="7"><name>NORTH</name></wpt><wpt lat="46" lon="-180.5"><name>WEST</name></wpt>
<wpt lat="" lon="7"><name>EMPTY</name></wpt><wpt lon="7"><name>NOLAT</name></wpt>
<wpt lat="46.9126" lon="7.4992"><name>NEAR</name></wpt>
<wpt lat="10" lon="10"><name>TWICE</name></wpt><wpt lat="10.0001" lon="10"><name>TWICE2</name></wpt></gpx>)";
    // The upper-case extension must lead to the GPX route as well.
    ASSERT_TRUE(import(gpx, "points.GPX", &message)) << message;
    for (const char* name : {"NAN", "INF", "NORTH", "WEST", "EMPTY", "NOLAT"})
        EXPECT_NE(diagnostics.text().find(std::string("Invalid coordinates, ignored waypoint ") + name), std::string::npos)
            << name;
    EXPECT_NE(diagnostics.text().find("Already in DB, Ignored waypoint NEAR"), std::string::npos);
    // A ten-thousandth of a degree of latitude is about 11 m, well within the 200 m limit, so the
    // point stored a moment earlier is found.
    EXPECT_NE(diagnostics.text().find("Already in DB, Ignored waypoint TWICE2"), std::string::npos);
    // Of the nine points in the second file just one is stored; the import still reports success.
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints ORDER BY id;"), "LSZB;TWICE");

    // An unclosed document, a stray byte in an attribute name and a byte that is no UTF-8 in a
    // text: these fail the whole import, unlike a bad point, which is merely skipped.
    for (const std::string& broken : {std::string("<gpx><wpt lat='1' lon='1'>"),
                                      std::string("<gpx><wpt lat='1' \xE0on='1'><name>X</name></wpt></gpx>"),
                                      std::string("<gpx><wpt lat='1' lon='1'><name>\xFF</name></wpt></gpx>")}) {
        EXPECT_FALSE(import(broken, "broken.gpx", &message)) << broken;
        EXPECT_EQ(message, "Invalid GPX file.");
    }
    // A character reference that makes no text leaves its attribute out.
    ASSERT_TRUE(import("<gpx><wpt lat='20' lon='&#xD800;'><name>SURROGATE</name></wpt></gpx>", "refs.gpx", &message));
    EXPECT_NE(diagnostics.text().find("Invalid coordinates, ignored waypoint SURROGATE"), std::string::npos);
}

TEST_F(WaypointExchangeTest, TheGpxReaderLoadsNoDocumentTypeNorExternalEntity)
{
    TemporaryFolder folder {"pelindor-entity"};
    const std::string secret = folder.path() + "/secret.txt";
    std::ofstream(secret) << "TOPSECRET";
    // One entity points to a local file, the other repeats a second entity eight times. Either
    // would leave a visible trace in the stored id or name if it were expanded.
    const std::string gpx = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY leak SYSTEM \"file://" + secret +
                            "\"><!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>\n"
                            "<gpx version=\"1.1\" creator=\"t\"><wpt lat=\"1\" lon=\"1\"><name>A&leak;</name>"
                            "<desc>&lol2;</desc></wpt></gpx>";
    std::string message;
    // Refusing the document and dropping the entities are both acceptable, so the result is
    // ignored and the stored rows decide.
    static_cast<void>(import(gpx, "entity.gpx", &message));
    const std::string rows = readBack("SELECT waypoint_id || waypoint_name FROM waypoints;");
    EXPECT_EQ(rows.find("TOPSECRET"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("lollol"), std::string::npos) << rows;
}

TEST_F(WaypointExchangeTest, AnImportOffTheMainThreadReachesTheMapOnTheMainThread)
{
    std::string message;
    bool imported = false;
    // The whole import runs on a second thread; both results are read after join, which makes its
    // writes visible here.
    std::thread importer([&] {
        imported = import("waypoint_id\twaypoint_longitude\twaypoint_latitude\twaypoint_type\nW\t1\t2\t3\n", "t.txt",
                          &message);
    });
    importer.join();
    ASSERT_TRUE(imported) << message;
    // The import has ended but its search is merely queued, since the main loop has not turned
    // yet.
    EXPECT_TRUE(map_.calls().empty());
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    // Exactly one search, made on the thread that runs the test and turns the main loop.
    EXPECT_EQ(map_.calls(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(WaypointExchangeTest, TheSelectorOffersTheFilesOfItsDatabases)
{
    // The selector is given this fixture's databases, so its file methods must reach the same rows
    // without touching the process-wide ones.
    Ref<POISelectorPaneController> selector = makeRef<POISelectorPaneController>(Ref<WaypointDatabases>(owner_.get()));
    Ref<NSString> log;
    const std::string gpx = fileText(testdata("airport-without-desc.gpx"));
    ASSERT_TRUE(selector->importItem(bytesOf(gpx).get(), nsString("a.gpx").get(), &log));
    Ref<NSArray> files = selector->availableVirtualFiles();
    ASSERT_EQ(files->count(), 1u);
    // GPX points are filed under the store's own tag and not under the upload's name "a", so that
    // tag, escaped, makes the id.
    EXPECT_EQ(WaypointRecord::text(static_cast<const NSDictionary*>(files->objectAtIndex(0).get()), "file_id"),
              "Pelindor%20user%20waypoint.waypoints");
    EXPECT_NE(textOf(selector->virtualItemForID(nsString("Pelindor%20user%20waypoint.waypoints").get()).get()).find("LSZB"),
              std::string::npos);
    EXPECT_TRUE(selector->deleteVirtualItemWithID(nsString("Pelindor%20user%20waypoint.waypoints").get()));
    EXPECT_EQ(selector->availableVirtualFiles()->count(), 0u);
}

// Stands outside the fixture because it needs no device and no database, just the files and the
// schema check.
TEST(WaypointExchangeFixtures, EveryGpx11FixtureIsValidAgainstTheSchema)
{
    SKIP_WITHOUT_TOOL("xmllint");
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testdata(""))) {
        // Files of other GPX versions follow another schema and are passed over, judged by the
        // version attribute in their text.
        if (entry.path().extension() != ".gpx" || fileText(entry.path().string()).find("version=\"1.1\"") == std::string::npos)
            continue;
        const ToolRun run = checkValidGPX11(entry.path().string());
        EXPECT_EQ(run.status, 0) << run.output;
        ++checked;
    }
    // A floor on the count, so the test cannot pass by finding no files to check.
    EXPECT_GE(checked, 2);
}

} // namespace
