// The logbook: 10,000 flights stored through LogsController::updateRecord,
// then one month, all flights and a year's totals read back ("_Project"),
// against the same statements through the SQLite C API with bound values
// ("_Reference"). Both store in one transaction.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstring>
#include <string>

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
    for (auto _ : state) {
        TemporaryDevice device;
        auto logbook = makeRef<LogsController>();
        logbook->initializeDB();
        (void)logbook->db()->executeQuery(V::text("BEGIN TRANSACTION;").get(), nullptr);
        for (int i = 0; i < kFlights; ++i)
            if (!logbook->updateRecord(record(i).get()))
                state.SkipWithError("a flight was not stored");
        (void)logbook->db()->executeQuery(V::text("COMMIT;").get(), nullptr);
        logbook->createFlightsForMonth(6, 2025);
        benchmark::DoNotOptimize(logbook->flightsThisMonth()->count());
        benchmark::DoNotOptimize(logbook->allFlights()->count());
        benchmark::DoNotOptimize(logbook->totalsFromMonth(1, 2025, 1, 2026));
    }
}

// The same statements, values bound as the wrapper binds them.
void Logbook_Reference(benchmark::State& state)
{
    for (auto _ : state) {
        TemporaryDevice device;
        const std::string path = device.root() + "/logbook.sql";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, LogsController::kCreateTable, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO flights (\"aircraft_callsign\",\"departure\",\"arrival\",\"blockOffDate\","
                           "\"takeOffDate\",\"landingDate\",\"blockOnDate\",\"landingCount\",\"remarks\",\"crew\") "
                           "VALUES (?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < kFlights; ++i) {
            const std::string texts[] = {"F-GABC",
                                         "LFMN",
                                         "LFMD",
                                         std::to_string(blockOff(i)),
                                         std::to_string(blockOff(i) + 300.5),
                                         std::to_string(blockOff(i) + 2700),
                                         std::to_string(blockOff(i) + 3000),
                                         std::to_string(1 + i % 3),
                                         "Pilot's circuit",
                                         "A. Pilot"};
            for (int c = 0; c < 10; ++c)
                sqlite3_bind_text(insert, c + 1, texts[c].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);

        auto rows = [db](const char* query, std::initializer_list<double> bounds) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
            int index = 1;
            for (double bound : bounds)
                sqlite3_bind_text(statement, index++, std::to_string(bound).c_str(), -1, SQLITE_TRANSIENT);
            long count = 0;
            double sum = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    sum += std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)
                                                                         ? sqlite3_column_text(statement, c)
                                                                         : reinterpret_cast<const unsigned char*>("")));
                ++count;
            }
            sqlite3_finalize(statement);
            return count + static_cast<long>(sum);
        };
        benchmark::DoNotOptimize(rows("SELECT * from flights WHERE blockOffDate>=? AND blockOffDate<? ORDER BY "
                                      "blockOffDate DESC;",
                                      {1748736000, 1751328000}));
        benchmark::DoNotOptimize(rows("SELECT * from flights ORDER BY blockOffDate DESC;", {}));
        benchmark::DoNotOptimize(rows("SELECT landingCount,blockOffDate,blockOnDate from flights WHERE "
                                      "blockOffDate>=? AND blockOffDate<?;",
                                      {1735689600, 1767225600}));
        sqlite3_close(db);
    }
}

}  // namespace

BENCHMARK(Logbook_Project)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Logbook_Reference)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
