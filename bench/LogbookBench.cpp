// The logbook: 10,000 flights stored through LogsController::updateRecord,
// then one month, all flights and a year's totals read back ("_Project"),
// against the same statements through the SQLite C API ("_Reference").
//
// What both sides do, so that the ratio compares like with like:
// - both open a fresh "logbook.sql", create the table and store the flights
//   inside one transaction (the caller's choice; updateRecord itself does not
//   open one), each flight an INSERT of the same ten columns with the values
//   bound as texts, one statement prepared once and run again;
// - both hand every row read out to their caller: the project as the
//   logbook's record dictionaries, the reference as a plain C++ record per
//   row (texts as strings, times and landings as numbers), read once per
//   statement's column order;
// - both compute the year's totals from the rows of the same statement with
//   the same rule (whole minutes of block time, rows of a minute or more).
// Each side also reports its time per phase (insert, month, all flights,
// totals) as counters, so that a gap can be placed.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"

namespace {

using V = FlightLogValues;

constexpr int kFlights = 10000;
constexpr double kStart = 1735689600;  // 2025-01-01 00:00 UTC
// A flight every 53 minutes: about two years of flights.
double blockOff(int i)
{
    return kStart + i * 3180.0;
}

// Milliseconds per phase, averaged over the iterations.
class PhaseTimes {
public:
    explicit PhaseTimes(benchmark::State& state) : state_(state) {}
    void start() { last_ = std::chrono::steady_clock::now(); }
    // The time since the last start or end, added to the phase's counter.
    void end(const char* phase)
    {
        const auto now = std::chrono::steady_clock::now();
        totals_[phase] += std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }
    ~PhaseTimes()
    {
        for (const auto& [phase, milliseconds] : totals_)
            state_.counters[phase] = benchmark::Counter(milliseconds, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    std::chrono::steady_clock::time_point last_;
    std::map<std::string, double> totals_;
};

Ref<NSMutableDictionary> record(int i)
{
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(10);
    V::putDouble(times.get(), "blockOffDate", blockOff(i));
    V::putDouble(times.get(), "takeOffDate", blockOff(i) + 300.5);
    V::putDouble(times.get(), "landingDate", blockOff(i) + 2700);
    V::putDouble(times.get(), "blockOnDate", blockOff(i) + 3000);
    V::putInteger(times.get(), "landingCount", 1 + i % 3);
    V::put(times.get(), "departure", V::text("LFMN"));
    V::put(times.get(), "arrival", V::text("LFMD"));
    V::put(times.get(), "crew", V::text("A. Pilot"));
    V::put(times.get(), "remarks", V::text("Pilot's circuit"));
    Ref<NSMutableDictionary> flight = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(flight.get(), "aircraft_callsign", V::text("F-GABC"));
    V::put(flight.get(), "times", times);
    return flight;
}

void Logbook_Project(benchmark::State& state)
{
    PhaseTimes phases(state);
    for (auto _ : state) {
        TemporaryDevice device;
        phases.start();
        auto logbook = makeRef<LogsController>();
        logbook->initializeDB();
        (void)logbook->db()->executeQuery(V::text("BEGIN TRANSACTION;").get(), nullptr);
        for (int i = 0; i < kFlights; ++i)
            if (!logbook->updateRecord(record(i).get()))
                state.SkipWithError("a flight was not stored");
        (void)logbook->db()->executeQuery(V::text("COMMIT;").get(), nullptr);
        phases.end("insert");
        logbook->createFlightsForMonth(6, 2025);
        benchmark::DoNotOptimize(logbook->flightsThisMonth()->count());
        phases.end("month");
        benchmark::DoNotOptimize(logbook->allFlights()->count());
        phases.end("all");
        benchmark::DoNotOptimize(logbook->totalsFromMonth(1, 2025, 1, 2026));
        phases.end("totals");
    }
}

// A row as a C API user hands it out; a NULL text is empty, a NULL number 0.
struct FlightRow {
    long long id = 0;
    std::string callsign, model, departure, arrival, remarks, crew;
    double blockOff = 0, takeOff = 0, landing = 0, blockOn = 0;
    long long landingCount = 0;
};

struct Totals {
    long long flights = 0, landings = 0;
    double flightTime = 0;
};

std::string textOf(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

std::string boundText(double value)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, std::end(buffer), value).ptr);
}

void bindBounds(sqlite3_stmt* statement, double start, double end)
{
    const std::string texts[] = {boundText(start), boundText(end)};
    for (int i = 0; i < 2; ++i)
        sqlite3_bind_text(statement, i + 1, texts[i].c_str(), -1, SQLITE_TRANSIENT);
}

// Every row of a "SELECT *" as a FlightRow, the columns found by name once.
std::vector<FlightRow> flightRows(sqlite3_stmt* statement)
{
    std::map<std::string, int> columns;
    for (int c = 0; c < sqlite3_column_count(statement); ++c)
        columns[sqlite3_column_name(statement, c)] = c;
    const int id = columns["id"], callsign = columns["aircraft_callsign"], model = columns["aircraft_model"],
              departure = columns["departure"], arrival = columns["arrival"], remarks = columns["remarks"],
              crew = columns["crew"], blockOffColumn = columns["blockOffDate"], takeOff = columns["takeOffDate"],
              landing = columns["landingDate"], blockOn = columns["blockOnDate"], landings = columns["landingCount"];
    std::vector<FlightRow> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        FlightRow row;
        row.id = sqlite3_column_int64(statement, id);
        row.callsign = textOf(statement, callsign);
        row.model = textOf(statement, model);
        row.departure = textOf(statement, departure);
        row.arrival = textOf(statement, arrival);
        row.remarks = textOf(statement, remarks);
        row.crew = textOf(statement, crew);
        row.blockOff = sqlite3_column_double(statement, blockOffColumn);
        row.takeOff = sqlite3_column_double(statement, takeOff);
        row.landing = sqlite3_column_double(statement, landing);
        row.blockOn = sqlite3_column_double(statement, blockOn);
        row.landingCount = sqlite3_column_int64(statement, landings);
        rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    return rows;
}

Totals totals(sqlite3_stmt* statement)
{
    Totals sums;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const long long minutes = static_cast<long long>(std::trunc(sqlite3_column_double(statement, 2) / 60)) -
                                  static_cast<long long>(std::trunc(sqlite3_column_double(statement, 1) / 60));
        if (minutes < 1)
            continue;
        ++sums.flights;
        sums.landings += sqlite3_column_int64(statement, 0);
        sums.flightTime += static_cast<double>(minutes) * 60;
    }
    sqlite3_reset(statement);
    return sums;
}

sqlite3_stmt* prepared(sqlite3* db, const char* query)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
    return statement;
}

void Logbook_Reference(benchmark::State& state)
{
    PhaseTimes phases(state);
    for (auto _ : state) {
        TemporaryDevice device;
        phases.start();
        const std::string path = device.root() + "/logbook.sql";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, LogsController::kCreateTable, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = prepared(db,
                                        "INSERT INTO flights (\"aircraft_callsign\",\"departure\",\"arrival\","
                                        "\"blockOffDate\",\"takeOffDate\",\"landingDate\",\"blockOnDate\","
                                        "\"landingCount\",\"remarks\",\"crew\") VALUES (?,?,?,?,?,?,?,?,?,?)");
        for (int i = 0; i < kFlights; ++i) {
            const std::string texts[] = {"F-GABC",
                                         "LFMN",
                                         "LFMD",
                                         boundText(blockOff(i)),
                                         boundText(blockOff(i) + 300.5),
                                         boundText(blockOff(i) + 2700),
                                         boundText(blockOff(i) + 3000),
                                         std::to_string(1 + i % 3),
                                         "Pilot's circuit",
                                         "A. Pilot"};
            for (int c = 0; c < 10; ++c)
                sqlite3_bind_text(insert, c + 1, texts[c].c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("a flight was not stored");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        phases.end("insert");

        sqlite3_stmt* month = prepared(
            db, "SELECT * from flights WHERE blockOffDate>=? AND blockOffDate<? ORDER BY blockOffDate DESC;");
        bindBounds(month, LogsController::startTimestampForMonth(6, 2025), LogsController::startTimestampForMonth(7, 2025));
        benchmark::DoNotOptimize(flightRows(month).size());
        phases.end("month");
        sqlite3_stmt* all = prepared(db, "SELECT * from flights ORDER BY blockOffDate DESC;");
        benchmark::DoNotOptimize(flightRows(all).size());
        phases.end("all");
        sqlite3_stmt* period =
            prepared(db, "SELECT landingCount,blockOffDate,blockOnDate from flights WHERE blockOffDate>=? AND "
                         "blockOffDate<?;");
        bindBounds(period, LogsController::startTimestampForMonth(1, 2025), LogsController::startTimestampForMonth(1, 2026));
        benchmark::DoNotOptimize(totals(period).flightTime);
        phases.end("totals");
        for (sqlite3_stmt* statement : {month, all, period})
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}

}  // namespace

BENCHMARK(Logbook_Project)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Logbook_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
