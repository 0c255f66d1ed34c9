/*
 * Tests the logbook's storage against real SQLite files in a temporary home folder, without
 * showing a screen. Records go in through updateRecord, or as raw SQL when a test needs rows that
 * updateRecord would not write, and come back through allFlights, the month list, the totals or a
 * raw query. Opening a second controller on the same folder plays the next launch of the app,
 * which is how upgrade, import and recovery are checked. Tests that expect trouble start capturing
 * diagnostics before the call that causes it.
 */
#include "app/navplan/LogsController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "app/navplan/FlightLogValues.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/CaughtDamagedFiles.h"
#include "platform/testing/NSStringText.h"

namespace {

using V = FlightLogValues;

// 2026-01-31 23:30:00 UTC.
constexpr double kJanuary31Late = 1769902200;
// 2026-02-01 00:00:00 UTC, 1800 seconds after the constant above, so the two sit on either side of
// a month's end.
constexpr double kFebruary1 = 1769904000;

// Makes a record in the form the time log hands over, everything under "times". A block time of 0
// leaves its key out, which ends up as NULL in the row. The two fuel entries have no column in the
// table and check in passing that such keys are ignored.
Ref<NSMutableDictionary> flight(double blockOff, double blockOn, long long landings, const char* remarks = "")
{
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(8);
    if (blockOff > 0)
        V::putDouble(times.get(), "blockOffDate", blockOff);
    if (blockOn > 0)
        V::putDouble(times.get(), "blockOnDate", blockOn);
    V::putInteger(times.get(), "landingCount", landings);
    V::put(times.get(), "departure", nsString("LFMN"));
    V::put(times.get(), "arrival", nsString("LFMD"));
    V::put(times.get(), "remarks", nsString(remarks));
    V::putInteger(times.get(), "fuelmode", 1);
    V::putInteger(times.get(), "numberOfFuelWarnings", 2);
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "times", times);
    return record;
}

// Returns a bare pointer into the record, so the record has to stay alive for as long as the
// result is used. Null when "times" is missing or is no dictionary.
const NSDictionary* timesOf(const NSDictionary* record)
{
    return dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
}

// Gives each test a home folder of its own, so a logbook or legacy list written by one test is not
// found by another.
class LogsControllerTest : public ::testing::Test {
protected:
    std::string documents() const { return device.home() + "/Documents"; }

    // Makes a new controller with its own connection on each call. Calling it twice in one test
    // therefore opens the same file again, with every upgrade step run anew.
    Ref<LogsController> opened()
    {
        auto logbook = makeRef<LogsController>();
        logbook->initializeDB();
        return logbook;
    }

    // Rows of a raw statement on the logbook's connection.
    static Ref<NSMutableArray> rows(LogsController* logbook, const char* query)
    {
        Ref<NSMutableArray> result = NSMutableArray::arrayWithCapacity(4);
        // EXPECT rather than ASSERT, since googletest's fatal assertions can only be used in
        // functions returning void. After a failure the caller gets whatever was read so far.
        EXPECT_TRUE(logbook->db()->executeQuery(nsString(query).get(), result.get())) << query;
        return result;
    }

    TemporaryDevice device;
};

// Takes one row through its whole life, insert, read, update and delete, and checks what happens
// to keys and times along the way.
TEST_F(LogsControllerTest, RecordsRoundTripAndUpdatesSetDeletedTimesToNull)
{
    Ref<LogsController> logbook = opened();
    // A stray key and the time log's own entries are left out, not fatal.
    Ref<NSMutableDictionary> record = flight(kJanuary31Late, kJanuary31Late + 4310.25, 2, "Pilot's \"first\" solo");
    // The table's column is aircraft_model, so this spelling counts as a stray key just like the
    // next one.
    V::put(record.get(), "aircraftModel", nsString("DR400"));
    V::put(record.get(), "no such column", nsString("x"));
    V::put(record.get(), "aircraft_callsign", nsString("F-GABC"));
    ASSERT_TRUE(logbook->updateRecord(record.get()));

    Ref<NSArray> all = logbook->allFlights();
    ASSERT_EQ(all->count(), 1u);
    auto* stored = dynamic_cast<NSDictionary*>(all->objectAtIndex(0).get());
    EXPECT_EQ(textOf(V::stringIn(stored, "remarks").get()), "Pilot's \"first\" solo");
    EXPECT_EQ(textOf(V::stringIn(stored, "aircraft_callsign").get()), "F-GABC");
    // A column holding NULL is left out of the record altogether, so the key is absent and not an
    // empty text.
    EXPECT_FALSE(V::objectIn(stored, "crew"));
    EXPECT_FALSE(V::objectIn(stored, "blockOffDate")) << "times live under \"times\"";
    const NSDictionary* times = timesOf(stored);
    EXPECT_DOUBLE_EQ(V::doubleIn(times, "blockOffDate"), kJanuary31Late);
    EXPECT_DOUBLE_EQ(V::doubleIn(times, "blockOnDate"), kJanuary31Late + 4310.25);
    // The fallback of -1 tells a stored 0 from a missing key: the take-off time was never given,
    // yet "times" holds it as 0.
    EXPECT_DOUBLE_EQ(V::doubleIn(times, "takeOffDate", -1), 0);
    EXPECT_EQ(V::integerIn(times, "landingCount"), 2);
    EXPECT_EQ(textOf(V::stringIn(times, "departure").get()), "LFMN");

    // Times far past 2038 keep their whole value, stored as reals.
    Ref<NSMutableDictionary> edited = flight(4102444800.5, 0, 2);
    // Carrying over the id turns the next call into an update. The single row counted below shows
    // that nothing was inserted beside it. The block-on time of 0 in the edited record is what
    // clears that column.
    V::put(edited.get(), "id", V::objectIn(stored, "id"));
    ASSERT_TRUE(logbook->updateRecord(edited.get()));
    Ref<NSMutableArray> raw = rows(logbook.get(), "SELECT typeof(blockOffDate) AS kind, blockOnDate, remarks FROM flights");
    ASSERT_EQ(raw->count(), 1u);
    auto* row = dynamic_cast<NSDictionary*>(raw->objectAtIndex(0).get());
    EXPECT_EQ(textOf(V::stringIn(row, "kind").get()), "real");
    EXPECT_FALSE(V::objectIn(row, "blockOnDate")) << "a deleted block-on time becomes NULL";
    // The edited record brings an empty remark, which replaces the old one as an empty text and
    // not as NULL.
    EXPECT_EQ(textOf(V::stringIn(row, "remarks").get()), "");
    // The array from allFlights is a temporary that lives until the end of this statement, long
    // enough for the pointer taken from it.
    EXPECT_DOUBLE_EQ(V::doubleIn(timesOf(dynamic_cast<NSDictionary*>(logbook->allFlights()->objectAtIndex(0).get())),
                                 "blockOffDate"),
                     4102444800.5);

    // An id matching no row changes nothing; deleting needs an id.
    Ref<NSMutableDictionary> unknown = flight(1, 2, 1);
    // An UPDATE whose WHERE clause matches no row still succeeds in SQLite, so the call returns
    // true and the count stays at one.
    V::putInteger(unknown.get(), "id", 999);
    EXPECT_TRUE(logbook->updateRecord(unknown.get()));
    EXPECT_EQ(logbook->allFlights()->count(), 1u);
    EXPECT_FALSE(logbook->deleteRecord(flight(1, 2, 1).get()));
    EXPECT_TRUE(logbook->deleteRecord(stored));
    EXPECT_EQ(logbook->allFlights()->count(), 0u);
}

TEST_F(LogsControllerTest, MonthsArePickedByTheUTCDateOfTheBlockOffTime)
{
    // Two hours east of UTC, 23:30 UTC on 31 January is already February locally.
    const char* zone = std::getenv("TZ");
    // Copied, because the setenv below may invalidate the pointer that getenv returned. In the
    // POSIX form used there the sign is reversed: "EET-2" means two hours ahead of UTC.
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "EET-2", 1);
    ::tzset();

    Ref<LogsController> logbook = opened();
    ASSERT_TRUE(logbook->updateRecord(flight(kJanuary31Late, kJanuary31Late + 3600, 1).get()));
    ASSERT_TRUE(logbook->updateRecord(flight(kFebruary1, kFebruary1 + 3600, 1).get()));
    // Ten days before the late flight, which is 21 January and gives the month a second row to
    // sort.
    ASSERT_TRUE(logbook->updateRecord(flight(kJanuary31Late - 86400 * 10, kJanuary31Late - 86400 * 10 + 60, 1).get()));
    // No block-off time, so this flight can belong to no month, whatever its block-on time says.
    ASSERT_TRUE(logbook->updateRecord(flight(0, kFebruary1, 1).get()));

    logbook->createFlightsForMonth(1, 2026);
    Ref<NSArray> january = logbook->flightsThisMonth();
    ASSERT_EQ(january->count(), 2u);
    EXPECT_DOUBLE_EQ(V::doubleIn(timesOf(dynamic_cast<NSDictionary*>(january->objectAtIndex(0).get())), "blockOffDate"),
                     kJanuary31Late)
        << "newest first";
    logbook->createFlightsForMonth(2, 2026);
    // Only the flight at midnight on 1 February. Had the local date decided, the one at 23:30 UTC
    // on 31 January would be here too.
    EXPECT_EQ(logbook->flightsThisMonth()->count(), 1u);
    Ref<NSArray> all = logbook->allFlights();
    ASSERT_EQ(all->count(), 4u);
    EXPECT_DOUBLE_EQ(V::doubleIn(timesOf(dynamic_cast<NSDictionary*>(all->objectAtIndex(3).get())), "blockOffDate"), 0)
        << "a flight without block-off time comes last";

    int year = 0, month = 0, day = 0;
    LogsController::getYear(&year, &month, &day, kJanuary31Late);
    // Packs the date into one number, 2026 * 10000 + 1 * 100 + 31, so a single comparison covers
    // all three outputs.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20260131);
    LogsController::getYear(nullptr, &month, nullptr, kFebruary1);
    EXPECT_EQ(month, 2);
    EXPECT_DOUBLE_EQ(LogsController::startTimestampForMonth(13, 2025), LogsController::startTimestampForMonth(1, 2026));

    // The zone belongs to the whole process, so it is put back for the tests that follow. An unset
    // variable is removed again, since an empty TZ is not the same as none.
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Covers the minute rule of the totals and the difference between a period without rows, which
// gives nil, and one whose rows all count for nothing, which gives zeros.
TEST_F(LogsControllerTest, PeriodTotalsCountOnlyFlightsOfAMinuteOrMore)
{
    Ref<LogsController> logbook = opened();
    EXPECT_FALSE(logbook->totalsFromMonth(1, 2026, 2, 2026)) << "no row, no totals";

    const double start = LogsController::startTimestampForMonth(1, 2026);
    // The first flight lasts 4300 seconds, which is 71 full minutes and 40 seconds, yet it counts
    // 72: from minute 09:58 to minute 11:10. The second starts and ends within the same minute and
    // so counts 0.
    struct {
        double blockOff, blockOn;
        long long landings;
    } flights[] = {
        {start + 35910, start + 40210, 3},        // 09:58:30 to 11:10:10: 72 minutes
        {start + 86400, start + 86400 + 59, 5},   // under a minute: nothing
        {start + 90000, start + 89000, 7},        // negative block time: nothing
        {start + 100000, 0, 1},                   // no block-on time: nothing
        {start + 200000, start + 200000 + 60, 1}, // one minute
        {start - 10, start - 5, 4},               // the month before, under a minute
    };
    for (const auto& f : flights)
        ASSERT_TRUE(logbook->updateRecord(flight(f.blockOff, f.blockOn, f.landings).get()));

    Ref<NSDictionary> totals = logbook->totalsFromMonth(1, 2026, 2, 2026);
    ASSERT_TRUE(totals);
    EXPECT_EQ(V::integerIn(totals.get(), "flightsCount"), 2);
    // 3 + 1 from the two flights that count. The differing landing counts of the others would show
    // up in this sum if one slipped in.
    EXPECT_EQ(V::integerIn(totals.get(), "landingCount"), 4);
    // 72 minutes and 1 minute, in seconds.
    EXPECT_DOUBLE_EQ(V::doubleIn(totals.get(), "flightTime"), 73 * 60);
    EXPECT_DOUBLE_EQ(V::doubleIn(totals.get(), "periodStart"), start);
    EXPECT_DOUBLE_EQ(V::doubleIn(totals.get(), "periodEnd"), LogsController::startTimestampForMonth(2, 2026));

    // A period whose rows all count for nothing still has totals.
    Ref<NSDictionary> empty = logbook->totalsFromMonth(12, 2025, 1, 2026);
    ASSERT_TRUE(empty);
    EXPECT_EQ(V::integerIn(empty.get(), "flightsCount"), 0);
}

// The logbook keeps its last INSERT statement together with the column list it was made for. Here
// each record has other columns than the one before, so a statement reused wrongly would put
// values in the wrong columns or drop them.
TEST_F(LogsControllerTest, RecordsOfDifferentFormsEachStoreTheirOwnColumns)
{
    Ref<LogsController> logbook = opened();
    // One after another, records with and without a crew and a block-on time.
    for (int i = 0; i < 4; ++i) {
        // Odd records have no block-on time and the last two have a crew, which gives all four
        // combinations of the two columns.
        Ref<NSMutableDictionary> record = flight(kFebruary1 + i * 3600, i % 2 ? 0 : kFebruary1 + i * 3600 + 600, i);
        if (i >= 2)
            V::put(record.get(), "crew", nsString("crew " + std::to_string(i)));
        ASSERT_TRUE(logbook->updateRecord(record.get()));
    }
    // Sorting by id returns the rows in the order of insertion, since SQLite gives each new row a
    // higher id here. The index i below therefore matches the i of the loop above.
    Ref<NSMutableArray> raw =
        rows(logbook.get(), "SELECT blockOnDate IS NULL AS open, crew, landingCount FROM flights ORDER BY id");
    ASSERT_EQ(raw->count(), 4u);
    const char* crews[] = {nullptr, nullptr, "crew 2", "crew 3"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto* row = dynamic_cast<NSDictionary*>(raw->objectAtIndex(i).get());
        EXPECT_EQ(V::integerIn(row, "open"), static_cast<long long>(i % 2)) << i;
        EXPECT_EQ(V::integerIn(row, "landingCount"), static_cast<long long>(i)) << i;
        // A null entry in crews stands for a row whose crew must be absent from the result.
        if (crews[i])
            EXPECT_EQ(textOf(V::stringIn(row, "crew").get()), crews[i]);
        else
            EXPECT_FALSE(V::objectIn(row, "crew")) << i;
    }
}

// SQLite columns have an affinity, not a strict type. The number 1234 becomes a text in a TEXT
// column and '1769904000' a real in a double column, while 'soon' cannot be converted and stays a
// text. The test pins down how each of these reads back.
TEST_F(LogsControllerTest, RowsWrittenInOtherFormsReadAsTheirTexts)
{
    Ref<LogsController> logbook = opened();
    // Rows as other programs or older versions may have left them: numbers
    // as texts, a callsign stored as a number, unreadable values, reals
    // whose text SQLite rounds to 15 digits.
    ASSERT_TRUE(logbook->db()->executeQuery(
        nsString("INSERT INTO flights (aircraft_callsign, departure, arrival, blockOffDate, takeOffDate, landingDate, "
                "blockOnDate, landingCount, remarks) VALUES "
                "(1234, NULL, 'LFKJ', '1769904000', 'soon', 1769904000.1234567, 1769907600.25, '2.7', 1.5),"
                "('F-GABC', 'LFMN', NULL, 1769900000, NULL, '', 1769903000, 'two', NULL);")
            .get(),
        nullptr));

    Ref<NSArray> all = logbook->allFlights();
    // The second row left the block 4000 seconds before the first, so the first one inserted is
    // also the newest.
    ASSERT_EQ(all->count(), 2u);
    auto record = [&](std::size_t i) { return dynamic_cast<const NSDictionary*>(all->objectAtIndex(i).get()); };
    // Newest first.
    const NSDictionary* first = record(0);
    EXPECT_EQ(textOf(V::stringIn(first, "aircraft_callsign").get()), "1234");
    EXPECT_EQ(textOf(V::stringIn(first, "remarks").get()), "1.5");
    // The NULL departure is absent at the top level but an empty text inside "times", as the check
    // further down shows.
    EXPECT_FALSE(V::objectIn(first, "departure"));
    EXPECT_EQ(textOf(V::stringIn(first, "arrival").get()), "LFKJ");
    const NSDictionary* times = timesOf(first);
    EXPECT_EQ(V::doubleIn(times, "blockOffDate"), 1769904000);
    EXPECT_EQ(V::doubleIn(times, "takeOffDate", -1), 0) << "a text that is no number reads as 0";
    // Fifteen significant digits are ten before the point and five after it, so .1234567 comes
    // back as .12346.
    EXPECT_EQ(V::doubleIn(times, "landingDate"), 1769904000.12346) << "as SQLite's text of it reads";
    EXPECT_EQ(V::doubleIn(times, "blockOnDate"), 1769907600.25);
    // The text '2.7' is stored as a real, and the count read from it drops the fraction.
    EXPECT_EQ(V::integerIn(times, "landingCount"), 2);
    EXPECT_EQ(textOf(V::stringIn(times, "departure").get()), "");
    EXPECT_EQ(textOf(V::stringIn(times, "arrival").get()), "LFKJ");

    const NSDictionary* second = record(1);
    EXPECT_EQ(textOf(V::stringIn(second, "aircraft_callsign").get()), "F-GABC");
    EXPECT_FALSE(V::objectIn(second, "remarks"));
    EXPECT_FALSE(V::objectIn(second, "landingCount")) << "the count lives under \"times\" only";
    // The text 'two' reads as 0. The fallback of -1 proves that the key is there.
    EXPECT_EQ(V::integerIn(timesOf(second), "landingCount", -1), 0);
    EXPECT_EQ(V::doubleIn(timesOf(second), "landingDate", -1), 0);
    EXPECT_EQ(textOf(V::stringIn(timesOf(second), "arrival").get()), "");

    // Totals read the same values: the first flight's 60 minutes count.
    Ref<NSDictionary> totals = logbook->totalsFromMonth(2, 2026, 3, 2026);
    ASSERT_TRUE(totals);
    // Only the first row lies in February, the other being from the evening of 31 January. Its
    // 3600.25 seconds count as 60 whole minutes.
    EXPECT_EQ(V::integerIn(totals.get(), "flightsCount"), 1);
    EXPECT_EQ(V::integerIn(totals.get(), "landingCount"), 2);
    EXPECT_EQ(V::doubleIn(totals.get(), "flightTime"), 3600);
}

// SQLite reads a literal too large for a double, such as 9e999, as infinity. Both infinite rows
// lie in February, so only their block time can keep them out of the totals.
TEST_F(LogsControllerTest, TotalsSkipInfiniteTimes)
{
    Ref<LogsController> logbook = opened();
    ASSERT_TRUE(logbook->updateRecord(flight(kFebruary1, kFebruary1 + 120, 1).get()));
    // Infinite block-on times, as a damaged file may hold: no whole number of
    // minutes, so no flight.
    ASSERT_TRUE(logbook->db()->executeQuery(
        nsString("INSERT INTO flights (blockOffDate, blockOnDate, landingCount) VALUES "
                "(1769904100, 9e999, 4), (1769904300, -9e999, 16);")
            .get(),
        nullptr));
    Ref<NSDictionary> totals = logbook->totalsFromMonth(2, 2026, 3, 2026);
    ASSERT_TRUE(totals);
    EXPECT_EQ(V::integerIn(totals.get(), "flightsCount"), 1);
    // A row wrongly counted would add its 4 or 16 landings, so a failing sum tells which one it
    // was.
    EXPECT_EQ(V::integerIn(totals.get(), "landingCount"), 1);
    EXPECT_EQ(V::doubleIn(totals.get(), "flightTime"), 120);
}

// Runs the whole upgrade in one launch: the old file name, the missing crew column, the missing
// index and the legacy list. A second launch then has to leave the result as it is.
TEST_F(LogsControllerTest, AnOlderLogbookIsRenamedUpgradedAndGetsTheLegacyListOnce)
{
    // The test opens its own connection before any logbook exists, so the folder has to be there
    // already.
    std::filesystem::create_directories(documents());
    {
        // The block around this wrapper releases the connection before the logbook renames the
        // file.
        Ref<SQLWrapperObjC> old = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(
            nsString(documents() + "/logbook.dat"));
        ASSERT_TRUE(old->executeQuery(nsString("CREATE TABLE flights (id INTEGER PRIMARY KEY, aircraft_callsign TEXT, "
                                              "aircraft_model TEXT, departure TEXT, arrival TEXT, blockOffDate double, "
                                              "takeOffDate double, landingDate double, blockOnDate double, "
                                              "landingCount INTEGER, remarks TEXT);"
                                              "INSERT INTO flights (aircraft_model, blockOffDate) VALUES ('DR400', 1000);")
                                          .get(),
                                      nullptr));
    }
    // The list uses key names of its own, such as aircraftID and block_on, which the import maps
    // to the table's columns. The second flight has just an arrival, to show what becomes of
    // everything left out.
    TemporaryDevice::writeFile(documents() + "/flights.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
<dict><key>aircraftID</key><string>F-GXYZ</string><key>departure</key><string>LFMN</string>
<key>take_off</key><real>1700000100</real><key>landing</key><real>1700003000</real><key>block_on</key><real>1700003300</real></dict>
<dict><key>arrival</key><string>LFKJ</string></dict>
</array></plist>)");

    Ref<LogsController> logbook = opened();
    EXPECT_FALSE(std::filesystem::exists(documents() + "/logbook.dat"));
    EXPECT_FALSE(std::filesystem::exists(documents() + "/flights.plist"));
    Ref<NSMutableArray> raw = rows(logbook.get(),
                                   "SELECT aircraft_callsign, aircraft_model, departure, arrival, blockOffDate, "
                                   "blockOnDate, landingCount, crew FROM flights ORDER BY id");
    // The one old row plus the two flights of the list, which got the ids after it.
    ASSERT_EQ(raw->count(), 3u);
    auto row = [&](std::size_t i) { return dynamic_cast<NSDictionary*>(raw->objectAtIndex(i).get()); };
    EXPECT_EQ(textOf(V::stringIn(row(0), "aircraft_model").get()), "DR400");
    EXPECT_FALSE(V::objectIn(row(0), "crew")) << "the new column is NULL in old rows";
    EXPECT_EQ(textOf(V::stringIn(row(1), "aircraft_callsign").get()), "F-GXYZ");
    EXPECT_EQ(textOf(V::stringIn(row(1), "departure").get()), "LFMN");
    EXPECT_DOUBLE_EQ(V::doubleIn(row(1), "blockOnDate"), 1700003300);
    EXPECT_FALSE(V::objectIn(row(1), "blockOffDate")) << "the legacy list has no block-off time";
    EXPECT_EQ(V::integerIn(row(1), "landingCount"), 1);
    // A flight without an aircraft is imported with an empty callsign, unlike the old row, whose
    // callsign is NULL.
    EXPECT_EQ(textOf(V::stringIn(row(2), "aircraft_callsign").get()), "");
    EXPECT_EQ(textOf(V::stringIn(row(2), "arrival").get()), "LFKJ");
    // The old row is indexed by its block-off time and read by its month as before.
    logbook->createFlightsForMonth(1, 1970);
    // The old row's time of 1000 is 00:16:40 on 1 January 1970. The imported flights have no
    // block-off time and stay out of the month.
    ASSERT_EQ(logbook->flightsThisMonth()->count(), 1u);
    EXPECT_EQ(textOf(V::stringIn(dynamic_cast<NSDictionary*>(logbook->flightsThisMonth()->objectAtIndex(0).get()),
                                 "aircraft_model")
                         .get()),
              "DR400");
    // SQLite answers this with a row whose "detail" names the index it would use. The query has
    // the shape of a month's range, so a lost index shows up here and not just as slowness.
    Ref<NSMutableArray> plan = rows(logbook.get(), "EXPLAIN QUERY PLAN SELECT * from flights WHERE blockOffDate>=1 AND "
                                                   "blockOffDate<2 ORDER BY blockOffDate DESC");
    ASSERT_GT(plan->count(), 0u);
    EXPECT_NE(textOf(V::stringIn(dynamic_cast<NSDictionary*>(plan->objectAtIndex(0).get()), "detail").get())
                  .find("flightsByBlockOff"),
              std::string::npos)
        << "a month reads through the index";

    // The next launch finds everything done.
    Ref<LogsController> again = opened();
    // Still three rows, because the list was deleted after its import. The table has its eleven
    // old columns plus crew, and one index, as an INTEGER PRIMARY KEY needs none of its own.
    EXPECT_EQ(rows(again.get(), "SELECT id FROM flights")->count(), 3u);
    EXPECT_EQ(rows(again.get(), "PRAGMA table_info(flights)")->count(), 12u);
    EXPECT_EQ(rows(again.get(), "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='flights'")->count(), 1u);
}

// The import is all or nothing. The failing flight sits in the middle of three, so one insert has
// already succeeded when the failure comes.
TEST_F(LogsControllerTest, ALegacyImportThatFailsMidwayStoresNothingAndTheRetryStoresEachFlightOnce)
{
    // The logbook refuses the second flight of the list, as a full disk would.
    Ref<LogsController> first = opened();
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. The
    // first flight goes away only if the import itself rolls back.
    ASSERT_TRUE(first->db()->executeQuery(nsString("CREATE TRIGGER refuse BEFORE INSERT ON flights "
                                                   "WHEN NEW.aircraft_callsign = 'F-FAIL' "
                                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                                              .get(),
                                          nullptr));
    // Written after the logbook was opened, so the import runs when upgradeDatabase is called
    // below and not during opening.
    TemporaryDevice::writeFile(documents() + "/flights.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
<dict><key>aircraftID</key><string>F-GONE</string><key>block_on</key><real>1700003300</real></dict>
<dict><key>aircraftID</key><string>F-FAIL</string><key>block_on</key><real>1700007300</real></dict>
<dict><key>aircraftID</key><string>F-GTRE</string><key>block_on</key><real>1700009300</real></dict>
</array></plist>)");
    {
        CapturingDiagnostics diagnostics;
        first->upgradeDatabase();
        EXPECT_NE(diagnostics.text().find("were not imported"), std::string::npos) << diagnostics.text();
    }
    EXPECT_EQ(rows(first.get(), "SELECT id FROM flights")->count(), 0u) << "the first flight is not kept alone";
    EXPECT_TRUE(std::filesystem::exists(documents() + "/flights.plist"));
    // This also shows that no failed transaction is left hanging on the connection. The record has
    // no callsign, so the trigger lets it pass.
    EXPECT_TRUE(first->updateRecord(flight(1000, 5000, 1).get())) << "the logbook works on";

    // The next launch, the logbook now accepting them all.
    ASSERT_TRUE(first->db()->executeQuery(nsString("DROP TRIGGER refuse").get(), nullptr));
    Ref<LogsController> next = opened();
    // The flight stored between the two attempts and the three of the list.
    EXPECT_EQ(rows(next.get(), "SELECT id FROM flights")->count(), 4u);
    Ref<NSMutableArray> imported =
        rows(next.get(), "SELECT aircraft_callsign FROM flights WHERE aircraft_callsign IS NOT NULL ORDER BY id");
    std::string callsigns;
    for (std::size_t i = 0; i < imported->count(); ++i)
        callsigns += textOf(V::stringIn(dynamic_cast<NSDictionary*>(imported->objectAtIndex(i).get()),
                                        "aircraft_callsign").get()) + " ";
    // Each callsign once and in the order of the list. The query leaves out the flight without a
    // callsign.
    EXPECT_EQ(callsigns, "F-GONE F-FAIL F-GTRE ");
    EXPECT_FALSE(std::filesystem::exists(documents() + "/flights.plist"));
}

// Three kinds of damage go through the same steps: the file is moved aside byte for byte, one
// notice is given, and an empty logbook takes its place.
TEST_F(LogsControllerTest, ADamagedLogbookIsKeptAsideAndANewOneStarted)
{
    // A logbook of several pages, its bytes as they were whole.
    std::string whole;
    {
        Ref<LogsController> logbook = opened();
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(logbook->updateRecord(flight(1000 + i, 5000 + i, 1, "a remark long enough to fill pages").get()));
        // Closed explicitly so that the bytes read next are those of a finished file.
        logbook->db()->closeDB();
        whole = TemporaryDevice::readFile(documents() + "/logbook.sql");
        // Guards the second case: with SQLite's usual pages of 4096 bytes, a cut after two pages
        // must really lose something.
        ASSERT_GT(whole.size(), 3 * 4096u);
    }
    // The first content is no database at all, the second has a valid header but lacks pages that
    // it refers to, and the third has lost only the 100 bytes of SQLite's file header while its
    // pages remain.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", std::string(5000, 'x')},
        {"cut after its second page", whole.substr(0, 2 * 4096)},
        {"its header overwritten", std::string(100, '\0') + whole.substr(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaughtDamagedFiles caught;
        CapturingDiagnostics diagnostics;
        // Replaces the logbook left by the case before, so each round starts from a damaged file.
        TemporaryDevice::writeFile(documents() + "/logbook.sql", c.content);
        Ref<LogsController> logbook = opened();
        ASSERT_EQ(caught.notices().size(), 1u) << diagnostics.text();
        EXPECT_EQ(caught.notices()[0].what, "logbook");
        EXPECT_EQ(TemporaryDevice::readFile(caught.notices()[0].keptAs), c.content) << "kept untouched";
        // Searching backwards from position 0 can only match at the start, so this checks the
        // prefix of the kept file's path.
        EXPECT_EQ(caught.notices()[0].keptAs.rfind(documents() + "/logbook-damaged-", 0), 0u);
        EXPECT_NE(diagnostics.text(Diagnostics::Level::warning, "app.navplan").find("is damaged"), std::string::npos);

        EXPECT_EQ(logbook->allFlights()->count(), 0u);
        EXPECT_TRUE(logbook->updateRecord(flight(1000, 5000, 1).get())) << "the new logbook works";
        // A further opening finds the one new flight. The notice count on the next line shows that
        // the new file is not taken for damaged in its turn.
        EXPECT_EQ(opened()->allFlights()->count(), 1u);
        EXPECT_EQ(caught.notices().size(), 1u) << "told once";
        std::filesystem::remove(caught.notices()[0].keptAs);
    }
}

// When the database cannot be opened the controller still exists and can be called: writes return
// false, lists are empty and totals are nil. The log says why.
TEST_F(LogsControllerTest, AnUnopenableLogbookFailsEveryCallClearly)
{
    // SQLite cannot open a folder as a database file, which makes the failure certain without
    // touching permissions.
    std::filesystem::create_directories(documents() + "/logbook.sql");  // a folder where the file should be
    CapturingDiagnostics diagnostics;
    Ref<LogsController> logbook = opened();
    EXPECT_FALSE(logbook->updateRecord(flight(1000, 5000, 1).get()));
    EXPECT_EQ(logbook->allFlights()->count(), 0u);
    EXPECT_FALSE(logbook->totalsFromMonth(1, 1970, 2, 1970));
    EXPECT_NE(diagnostics.text().find("Unable to open db at path"), std::string::npos) << diagnostics.text();
    EXPECT_NE(diagnostics.text().find("logbook.sql cannot be read"), std::string::npos) << diagnostics.text();
}

}  // namespace

namespace {

// The transfer page may ask for the shared logbook first, from a thread of
// its own: the main thread makes it (it is a screen) while the page waits.
TEST_F(LogsControllerTest, ASharedLogbookAskedForOffTheMainThreadIsMadeThere)
{
    // Written by the page's thread and read by this one while both run, hence atomic.
    std::atomic<LogsController*> fromPage {nullptr};
    std::thread page([&fromPage] { fromPage = LogsController::sharedController(); });
    // Bounds the wait, so that a logbook which is never made ends the loop after ten seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The page's thread is blocked until the main thread has made the logbook. This thread
    // therefore has to keep its run loop turning, and joining straight away would leave both
    // waiting for each other.
    while (!fromPage && std::chrono::steady_clock::now() < giveUp)
        NSRunLoop::mainRunLoop()->runOnce();
    page.join();
    ASSERT_TRUE(fromPage.load());
    // Asking again from the main thread gives the same object, so the detour through the other
    // thread made only one logbook.
    EXPECT_EQ(fromPage.load(), LogsController::sharedController());
}

}  // namespace
