/*
 * Runs the exchange of user rows against a real SQLite file. The fixture makes the database in its
 * own temporary folder and opens it through the application's editable wrapper. A test then hands
 * text to import() or takes it from exportText, and checks the outcome, the captured diagnostics
 * and the rows. Those rows are read by a separate sqlite3 process, so the checks are about what
 * was committed and not about what the importing connection believes.
 */
#include "app/aerodata/WaypointTableFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

// Ends without a tab or line end, so that a test can add a column of its own or choose between
// "\n" and "\r\n".
constexpr char kWaypointsHeader[] =
    "waypoint_id\twaypoint_name\twaypoint_type\twaypoint_longitude\twaypoint_latitude\twaypoint_elevation";

class WaypointTableFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // readBack starts the sqlite3 tool, so a machine without it skips here, before any file is
        // made.
        SKIP_WITHOUT_TOOL("sqlite3");
        { TestWaypointDatabase created(path_); }
        // The scope above ends the helper's life before the application's own connection opens the
        // same file.
        database_ = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(path_));
        // A fatal failure in SetUp keeps the test body from running, so no import is tried on a
        // null connection.
        ASSERT_TRUE(database_);
    }

    WaypointTableFile::ImportOutcome import(const std::string& text, const std::string& tag = "mine")
    {
        // Every import of a test goes through the same connection, which is what lets a second
        // call show that the first left it usable.
        return WaypointTableFile::importText(database_.get(), text, tag);
    }

    // The rows as the sqlite3 tool reads them, joined by ";".
    std::string readBack(const std::string& sql)
    {
        // Another process sees committed rows only, so a transaction left open would read as if
        // nothing had been written. The tool puts "|" between columns: two rows of two columns
        // come back as "A|0.0;B|0.0", and no rows as "".
        std::string joined;
        for (const std::string& line : runReferenceTool("sqlite3 -readonly '" + path_ + "'", {sql}))
            joined += (joined.empty() ? "" : ";") + line;
        return joined;
    }

    // The order of these members counts: path_ is built from folder_, and since destruction runs
    // backwards the fixture lets go of the connection before the folder goes.
    TemporaryFolder folder_ {"pelindor-table-file"};
    const std::string path_ = folder_.path() + "/UserDatabase.sql";
    Ref<SQLWrapperObjC> database_;
};

TEST_F(WaypointTableFileTest, TheHeaderDecidesTheTableOrRefusesTheFile)
{
    struct Case {
        const char* text;
        const char* table;    // where the row goes, or null
        const char* message;  // why it is refused, or null
    };
    // The columns present decide, not their order: the first case has the type last, while
    // kWaypointsHeader has it third. Names are matched with their case, so "Waypoint_ID" is no
    // waypoint_id. A header without any line end counts as an empty file even when its columns
    // fit. The last header would fit no table either, yet the bytes that are not UTF-8 are what
    // gets reported.
    const Case cases[] = {
        {"waypoint_id\twaypoint_longitude\twaypoint_latitude\twaypoint_type\nW1\t6.5\t46.5\t3\n", "waypoints", nullptr},
        {"waypoint_id\trw_id\twid_ft\tlen_ft\tsfc_ty\nLSGB\t18\t98\t3000\t1\n", "runways", nullptr},
        {"waypoint_id\tfrequency_mhz\ttype\tdescription\nLSGB\t121.500\tTWR\tTower\n", "airports_frequencies", nullptr},
        // Every column of the runways but the width: no kind fits.
        {"waypoint_id\trw_id\tlen_ft\tsfc_ty\nLSGB\t18\t3000\t1\n", nullptr, "Unable to determine data type."},
        {"rw_id\twid_ft\tlen_ft\tsfc_ty\n18\t98\t3000\t1\n", nullptr, "Missing waypoint_id in file content header."},
        {"Waypoint_ID\twaypoint_longitude\twaypoint_latitude\twaypoint_type\nW\t1\t1\t3\n", nullptr,
         "Missing waypoint_id in file content header."},
        {"waypoint_id\twaypoint_longitude\twaypoint_latitude\twaypoint_type", nullptr, "Empty file."},
        {"", nullptr, "Empty file."},
        {"waypoint_id\twaypoint_longitude\nW\t\xff\xfe\n", nullptr, "Invalid file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WaypointTableFile::ImportOutcome outcome = import(c.text);
        EXPECT_EQ(outcome.imported, c.table != nullptr);
        EXPECT_EQ(outcome.message, c.message ? c.message : "");
        // All three tables are counted, so a row that landed in a wrong one shows as well as a
        // missing one.
        for (const char* table : {"waypoints", "runways", "airports_frequencies"})
            EXPECT_EQ(readBack(std::string("SELECT count(*) FROM ") + table + ";"),
                      c.table && std::string(c.table) == table ? "1" : "0")
                << table;
        // The cases share one database, and the expected counts of 1 and 0 hold only when each
        // case starts from empty tables.
        TestWaypointDatabase(path_).run("DELETE FROM waypoints; DELETE FROM runways; DELETE FROM airports_frequencies;");
    }
}

TEST_F(WaypointTableFileTest, ValuesAndTagsWithQuotesGoInAsWritten)
{
    // The seventh column name and the quoted name field would each end a statement if they were
    // pasted into it. The row has a seventh value, "x", so the counts agree and the line is not
    // skipped as a mismatch.
    const std::string text = std::string(kWaypointsHeader) +
                             "\twaypoint_name); DROP TABLE waypoints; --\n"
                             "O'HARE\tChicago O'Hare'); DELETE FROM waypoints; --\t1\t-87.904842\t41.978603\t672\tx\n";
    const WaypointTableFile::ImportOutcome outcome = import(text, "it's 'mine'");
    ASSERT_TRUE(outcome.imported) << outcome.message;
    // The file gives neither custom nor geoindex; the import sets them. geoIndexForPosition takes
    // the latitude first, the reverse of the column order in the file.
    EXPECT_EQ(readBack("SELECT waypoint_id, waypoint_name, waypoint_longitude, waypoint_latitude, user_tag, custom, "
                       "geoindex FROM waypoints;"),
              "O'HARE|Chicago O'Hare'); DELETE FROM waypoints; --|-87.904842|41.978603|it's 'mine'|1|" +
                  std::to_string(geoIndexForPosition(41.978603, -87.904842)));
    // An aerodrome is remembered for its main runway; the column the file
    // made up is not taken.
    EXPECT_EQ(outcome.runwayAirports, std::vector<std::string>{"O'HARE"});
}

TEST_F(WaypointTableFileTest, RowsWithoutAFinitePositionInRangeAreSkippedAndReported)
{
    struct Row {
        const char* longitude;
        const char* latitude;
        bool stored;
    };
    // The limits themselves, 180 and 90 with either sign, are stored; 180.0001 is not. 1e999 is
    // too large for a double. A leading space is accepted, a trailing letter is not.
    const Row rows[] = {
        {"6.5", "46.25", true},   {"-180", "-90", true},  {"180", "90", true},  {"180.0001", "0", false},
        {"0", "-90.5", false},    {"nan", "46", false},   {"6", "inf", false},  {"abc", "46", false},
        {"", "46", false},        {"6.5x", "46", false},  {"1e999", "46", false}, {" 6.5", "46", true},
    };
    std::string text = std::string(kWaypointsHeader) + "\n";
    for (std::size_t i = 0; i < std::size(rows); ++i)
        text += "P" + std::to_string(i) + "\t\t3\t" + rows[i].longitude + "\t" + rows[i].latitude + "\t0\n";
    // Has to exist before the import, or the reports of skipped lines would be missed.
    CapturingDiagnostics diagnostics;
    const WaypointTableFile::ImportOutcome outcome = import(text);
    ASSERT_TRUE(outcome.imported) << outcome.message;
    std::string expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string mentioned = "line " + std::to_string(i + 2) + ", ignored waypoint P" + std::to_string(i);
        EXPECT_EQ(diagnostics.text().find(mentioned) != std::string::npos, !rows[i].stored) << rows[i].longitude;
        if (rows[i].stored)
            expected += (expected.empty() ? "" : ";") + std::string("P") + std::to_string(i);
    }
    // Ids grow in the order of insertion, so this expects "P0;P1;P2;P11", the order of the file.
    EXPECT_EQ(readBack("SELECT waypoint_id FROM waypoints ORDER BY id;"), expected);
    EXPECT_EQ(readBack("SELECT waypoint_longitude, waypoint_latitude FROM waypoints WHERE waypoint_id='P0';"),
              "6.5|46.25");
    // No stored row of the table lies at 0, 0, so a hit could only be a refused position turned
    // into zeros.
    EXPECT_EQ(readBack("SELECT count(*) FROM waypoints WHERE waypoint_longitude=0 AND waypoint_latitude=0;"), "0");
}

TEST_F(WaypointTableFileTest, AFailedInsertRollsBackTheWholeFileAndNamesItsLine)
{
    // RAISE(ABORT) undoes the failing statement alone and leaves the transaction open, so A and B
    // vanish only if the import itself rolls back. KEPT was there before and shows that the
    // rollback reaches no further.
    TestWaypointDatabase(path_).run(
        "CREATE TRIGGER refuse BEFORE INSERT ON waypoints WHEN NEW.waypoint_id='BAD' BEGIN SELECT RAISE(ABORT,'no'); END;"
        "INSERT INTO waypoints (id, waypoint_id, custom, user_tag) VALUES (7, 'KEPT', 1, 'old');");
    const std::string text = std::string(kWaypointsHeader) + "\nA\t\t3\t1\t1\t0\nB\t\t3\t2\t2\t0\nBAD\t\t3\t3\t3\t0\n"
                                                              "C\t\t3\t4\t4\t0\n";
    const WaypointTableFile::ImportOutcome outcome = import(text);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(outcome.message, "Syntax error at line 4");
    EXPECT_TRUE(outcome.runwayAirports.empty());
    EXPECT_EQ(readBack("SELECT id, waypoint_id, user_tag FROM waypoints;"), "7|KEPT|old");
    // The connection is out of its transaction: the next file goes in.
    EXPECT_TRUE(import(std::string(kWaypointsHeader) + "\nD\t\t3\t5\t5\t0\n").imported);
}

TEST_F(WaypointTableFileTest, LineEndsAndMismatchedLines)
{
    CapturingDiagnostics diagnostics;
    // Windows line ends, a short line and the empty line after the last "\n".
    const WaypointTableFile::ImportOutcome outcome =
        import(std::string(kWaypointsHeader) + "\r\nA\t\t3\t1\t1\t0\r\nSHORT\t3\r\nB\t\t3\t2\t2\t0\r\n");
    ASSERT_TRUE(outcome.imported) << outcome.message;
    EXPECT_EQ(outcome.rowsWritten, 2);
    // One is SHORT, with two fields for six columns; the other is the empty line at the end.
    EXPECT_EQ(outcome.linesSkipped, 2);
    // The elevation is the last field of its line, so a "\r" left on it would show here.
    EXPECT_EQ(readBack("SELECT waypoint_id, waypoint_elevation FROM waypoints ORDER BY id;"), "A|0.0;B|0.0");
    std::size_t mismatches = 0;
    for (const CapturingDiagnostics::Record& record : diagnostics.records())
        mismatches += record.message == "Columns and values count mismatch";
    EXPECT_EQ(mismatches, 2u);
}

TEST_F(WaypointTableFileTest, AnExportedFileComesBackAsTheSameRowsAgainAndAgain)
{
    // Row 3 carries another tag and must stay out of the export; the NULL width of row 2 must
    // become an empty field.
    TestWaypointDatabase(path_).run(
        "INSERT INTO runways (id, waypoint_id, rw_id, rw_orientation, len_ft, wid_ft, sfc_ty, custom, user_tag, data) "
        "VALUES (1, 'LSGB', '18', 177, 3000, 98, 1, 1, 'it''s', NULL),"
        "(2, 'LSGB', '09', 90, 1200, NULL, 3, 1, 'it''s', NULL), (3, 'XXXX', '01', 10, 1, 1, 1, 1, 'other', NULL);");
    const std::string exported = WaypointTableFile::exportText(database_.get(), "runways", "it's");
    // The columns id, custom and user_tag are left out. Each line closes with a tab, which the
    // import below must not take for one more column.
    EXPECT_EQ(exported,
              "waypoint_id\trw_id\trw_orientation\tlen_ft\twid_ft\tsfc_ty\tdata\t\n"
              "LSGB\t18\t177\t3000\t98\t1\t\t\n"
              "LSGB\t09\t90\t1200\t\t3\t\t\n");
    const WaypointTableFile::ImportOutcome outcome = import(exported, "it's");
    ASSERT_TRUE(outcome.imported) << outcome.message;
    // Both rows belong to LSGB, which is named once.
    EXPECT_EQ(outcome.runwayAirports, std::vector<std::string>{"LSGB"});
    // The import never looks for duplicates: every row is there twice.
    EXPECT_EQ(readBack("SELECT rw_id, count(*) FROM runways WHERE user_tag='it''s' GROUP BY rw_id ORDER BY rw_id;"),
              "09|2;18|2");
    // A table name cannot be bound like a value, so anything but the three known names yields no
    // text.
    EXPECT_EQ(WaypointTableFile::exportText(database_.get(), "zones", "it's"), "");
    EXPECT_EQ(WaypointTableFile::exportText(database_.get(), "runways; DROP TABLE runways", "it's"), "");
}

} // namespace
