// The logbook's root screen over twenty years of flights: 20,000 flights, one
// every eight and three quarter hours up to now, stored once; then the root's
// load and totals (LogsController::loadDBContent: this month's flights, the
// earlier months of this year, the earlier years, the totals) against one SQL
// aggregate through the SQLite C API grouping the same rows by UTC month, from
// which the same month, year and total figures are summed (the reference).
// Both read the same file over an open connection; the row fails when their
// figures differ. Interleaved rounds (bench/InterleavedRounds.h), each side
// the median of five passes after one unmeasured: at most twice the
// reference's time.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "InterleavedRounds.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr int kFlights = 20000;
constexpr double kTwentyYears = 20 * 365.25 * 86400;
constexpr int kPasses = 5;

// Landings, block minutes and rows of a period.
struct Figures {
    long long landings = 0, minutes = 0, rows = 0;
    bool operator==(const Figures&) const = default;
};

// What the root shows, as numbers: the figures of each earlier month of this
// year and of each earlier year (keyed year * 100 + month, month 0 for a
// year), and the "TOTALS" row.
struct RootFigures {
    std::map<int, Figures> periods;
    long long totalMinutes = 0, totalLandings = 0;
    bool operator==(const RootFigures&) const = default;
};

Ref<NSMutableDictionary> flight(double blockOff, int i)
{
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(8);
    times->setObject(NSNumber::numberWithDouble(blockOff), nsString("blockOffDate"));
    times->setObject(NSNumber::numberWithDouble(blockOff + 300), nsString("takeOffDate"));
    times->setObject(NSNumber::numberWithDouble(blockOff + 300 + 60 * (20 + i % 90)), nsString("landingDate"));
    // One flight in fifty has no block-on time and counts in no total.
    if (i % 50 != 7)
        times->setObject(NSNumber::numberWithDouble(blockOff + 660 + 60 * (20 + i % 90)), nsString("blockOnDate"));
    times->setObject(NSNumber::numberWithLongLong(1 + i % 4), nsString("landingCount"));
    times->setObject(nsString(i % 2 ? "LFMN" : "LFMD"), nsString("departure"));
    times->setObject(nsString(i % 3 ? "LFMD" : "LFTZ"), nsString("arrival"));
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    record->setObject(nsString("F-GABC"), nsString("aircraft_callsign"));
    record->setObject(nsString("A. Pilot"), nsString("crew"));
    record->setObject(nsString("Local flight"), nsString("remarks"));
    record->setObject(std::move(times), nsString("times"));
    return record;
}

// Stores twenty years of flights up to `now`; false when one was not stored.
bool storeFlights(double now)
{
    auto logbook = makeRef<LogsController>();
    logbook->initializeDB();
    bool stored = logbook->db()->executeQuery(nsString("BEGIN TRANSACTION;").get(), nullptr);
    for (int i = 0; i < kFlights; ++i)
        stored = logbook->updateRecord(flight(now - kTwentyYears * (kFlights - i) / kFlights, i).get()) && stored;
    return logbook->db()->executeQuery(nsString("COMMIT;").get(), nullptr) && stored;
}

int yearMonthKey(double periodStart, bool yearOnly)
{
    int year = 0, month = 0;
    LogsController::getYear(&year, &month, nullptr, periodStart);
    return year * 100 + (yearOnly ? 0 : month);
}

RootFigures projectFigures(const LogbookContent& content)
{
    using V = FlightLogValues;
    RootFigures figures;
    for (const NSArray* periods : {content.previousFlightMonths(), content.previousFlightYears()})
        for (std::size_t i = 0; i < periods->count(); ++i) {
            const auto* totals = dynamic_cast<const NSDictionary*>(periods->objectAtIndex(i).get());
            Figures& period =
                figures.periods[yearMonthKey(V::doubleIn(totals, "periodStart"), periods == content.previousFlightYears())];
            period.landings = V::integerIn(totals, "landingCount");
            period.minutes = static_cast<long long>(V::doubleIn(totals, "flightTime") / 60);
            period.rows = 1;
        }
    figures.totalMinutes = content.totalTimeInMinutes();
    figures.totalLandings = content.totalLandings();
    return figures;
}

// The one aggregate: per UTC month up to the end of this month, the rows, and
// the landings and block minutes of the flights of a minute or more.
constexpr const char* kAggregate =
    "SELECT CAST(strftime('%Y',blockOffDate,'unixepoch') AS INTEGER) AS y,"
    " CAST(strftime('%m',blockOffDate,'unixepoch') AS INTEGER) AS m, count(*),"
    " total(CASE WHEN minutes>=1 THEN landingCount END), total(CASE WHEN minutes>=1 THEN minutes END)"
    " FROM (SELECT blockOffDate, landingCount,"
    " CAST(blockOnDate/60 AS INTEGER)-CAST(blockOffDate/60 AS INTEGER) AS minutes FROM flights"
    " WHERE blockOffDate>0 AND blockOffDate<?) GROUP BY y, m;";

// The root's figures from the aggregate's months: this year's earlier months
// each, earlier years summed, everything in the totals.
bool referenceFigures(sqlite3* db, double now, RootFigures& figures)
{
    int thisYear = 0, thisMonth = 0;
    LogsController::getYear(&thisYear, &thisMonth, nullptr, now);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kAggregate, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_double(statement, 1, LogsController::startTimestampForMonth(thisMonth + 1, thisYear));
    figures = RootFigures();
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        const int year = sqlite3_column_int(statement, 0), month = sqlite3_column_int(statement, 1);
        const Figures month_{static_cast<long long>(sqlite3_column_double(statement, 3)),
                             static_cast<long long>(sqlite3_column_double(statement, 4)), 1};
        figures.totalLandings += month_.landings;
        figures.totalMinutes += month_.minutes;
        if (year == thisYear && month == thisMonth)
            continue;
        Figures& period = figures.periods[year * 100 + (year == thisYear ? month : 0)];
        period.landings += month_.landings;
        period.minutes += month_.minutes;
        period.rows = 1;
    }
    sqlite3_finalize(statement);
    return status == SQLITE_DONE;
}

void LogbookRoot(benchmark::State& state)
{
    TemporaryDevice device;
    const double now = NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970();
    if (!storeFlights(now)) {
        state.SkipWithError("a flight was not stored");
        return;
    }
    auto root = makeRef<LogsController>();
    root->initializeDB();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(root->dbPath()->UTF8String(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the logbook cannot be opened");
        return;
    }
    RootFigures reference;
    const auto project = [&] {
        return rounds::timePasses(
            [&] {
                root->loadDBContent();
                return root->content().flightsThisMonth()->count() > 0;
            },
            kPasses);
    };
    const auto referenceSide = [&] {
        return rounds::timePasses([&] { return referenceFigures(db, now, reference); }, kPasses);
    };
    rounds::run(state, project, referenceSide, "a side failed", {2.0});
    if (!(projectFigures(root->content()) == reference))
        state.SkipWithError("the root's figures differ from the aggregate's");
    state.counters["months_and_years"] = static_cast<double>(reference.periods.size());
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(LogbookRoot)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
