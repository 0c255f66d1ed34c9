// The logbook: 10,000 flights stored through LogsController::updateRecord,
// then one month, all flights and a year's totals read back (the project),
// against the same statements through the SQLite C API (the reference), in
// interleaved rounds (bench/InterleavedRounds.h): at most 1.5 times the
// reference's time. Each side of a round runs in a process of its own (a pass
// unmeasured, then the median of three), so that neither finds the C
// library's heap as the other left it.
//
// What both sides do, so that the ratio compares like with like:
// - both open a fresh "logbook.sql", create the table and store the flights
//   inside one transaction (the caller's choice; updateRecord itself does not
//   open one), each flight an INSERT of the same ten columns with the values
//   bound as texts, one statement prepared once and run again;
// - the project's caller builds each flight's record dictionary in the loop,
//   keys included, as the flight controller does; the reference formats the
//   texts it binds in the loop;
// - both hand every row read out to their caller: the project as the
//   logbook's record dictionaries, the reference as a plain C++ record per
//   row (texts as strings, times and landings as numbers), read once per
//   statement's column order;
// - both compute the year's totals from the rows of the same statement with
//   the same rule (whole minutes of block time, rows of a minute or more).
// The row also reports each phase (insert, month, all flights, totals): the
// median of both sides' times and of the rounds' ratios, so that a gap can be
// placed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "InterleavedRounds.h"
#include "app/navplan/LogsController.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr int kFlights = 10000;
constexpr double kStart = 1735689600;  // 2025-01-01 00:00 UTC
// A flight every 53 minutes: about two years of flights.
double blockOff(int i)
{
    return kStart + i * 3180.0;
}

constexpr const char* kPhases[] = {"insert", "month", "all", "totals"};
constexpr std::size_t kPhaseCount = std::size(kPhases);

// Nanoseconds of each phase of one pass, in the order of kPhases.
class PhaseClock {
public:
    PhaseClock() : last_(std::chrono::steady_clock::now()) {}
    // The time since the start or the previous lap, as the next phase's.
    void lap()
    {
        const auto now = std::chrono::steady_clock::now();
        times_[next_++] = std::chrono::duration<double, std::nano>(now - last_).count();
        last_ = now;
    }
    const double* times() const { return times_; }
    double total() const
    {
        double sum = 0;
        for (double time : times_)
            sum += time;
        return sum;
    }

private:
    std::chrono::steady_clock::time_point last_;
    double times_[kPhaseCount] = {};
    std::size_t next_ = 0;
};

// The keys of a flight's record.
struct RecordKeys {
    Ref<NSString> blockOffDate = nsString("blockOffDate"), takeOffDate = nsString("takeOffDate"),
                  landingDate = nsString("landingDate"), blockOnDate = nsString("blockOnDate"),
                  landingCount = nsString("landingCount"), departure = nsString("departure"),
                  arrival = nsString("arrival"), crew = nsString("crew"), remarks = nsString("remarks"),
                  callsign = nsString("aircraft_callsign"), times = nsString("times");
};

Ref<NSMutableDictionary> record(int i)
{
    const RecordKeys keys;
    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(10);
    times->setObject(NSNumber::numberWithDouble(blockOff(i)), keys.blockOffDate);
    times->setObject(NSNumber::numberWithDouble(blockOff(i) + 300.5), keys.takeOffDate);
    times->setObject(NSNumber::numberWithDouble(blockOff(i) + 2700), keys.landingDate);
    times->setObject(NSNumber::numberWithDouble(blockOff(i) + 3000), keys.blockOnDate);
    times->setObject(NSNumber::numberWithLongLong(1 + i % 3), keys.landingCount);
    times->setObject(nsString("LFMN"), keys.departure);
    times->setObject(nsString("LFMD"), keys.arrival);
    times->setObject(nsString("A. Pilot"), keys.crew);
    times->setObject(nsString("Pilot's circuit"), keys.remarks);
    Ref<NSMutableDictionary> flight = NSMutableDictionary::dictionaryWithCapacity(2);
    flight->setObject(nsString("F-GABC"), keys.callsign);
    flight->setObject(times, keys.times);
    return flight;
}

// One pass of the project; false when a flight was not stored.
bool projectPass(PhaseClock& phases)
{
    TemporaryDevice device;
    phases = PhaseClock();
    auto logbook = makeRef<LogsController>();
    logbook->initializeDB();
    bool stored = logbook->db()->executeQuery(nsString("BEGIN TRANSACTION;").get(), nullptr);
    for (int i = 0; i < kFlights; ++i)
        stored = logbook->updateRecord(record(i).get()) && stored;
    stored = logbook->db()->executeQuery(nsString("COMMIT;").get(), nullptr) && stored;
    phases.lap();
    logbook->createFlightsForMonth(6, 2025);
    benchmark::DoNotOptimize(logbook->flightsThisMonth()->count());
    phases.lap();
    benchmark::DoNotOptimize(logbook->allFlights()->count());
    phases.lap();
    benchmark::DoNotOptimize(logbook->totalsFromMonth(1, 2025, 1, 2026));
    phases.lap();
    return stored;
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

// One pass of the reference; false when a flight was not stored.
bool referencePass(PhaseClock& phases)
{
    TemporaryDevice device;
    phases = PhaseClock();
    bool stored = true;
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
        stored = sqlite3_step(insert) == SQLITE_DONE && stored;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    phases.lap();

    sqlite3_stmt* month = prepared(
        db, "SELECT * from flights WHERE blockOffDate>=? AND blockOffDate<? ORDER BY blockOffDate DESC;");
    bindBounds(month, LogsController::startTimestampForMonth(6, 2025), LogsController::startTimestampForMonth(7, 2025));
    benchmark::DoNotOptimize(flightRows(month).size());
    phases.lap();
    sqlite3_stmt* all = prepared(db, "SELECT * from flights ORDER BY blockOffDate DESC;");
    benchmark::DoNotOptimize(flightRows(all).size());
    phases.lap();
    sqlite3_stmt* period =
        prepared(db, "SELECT landingCount,blockOffDate,blockOnDate from flights WHERE blockOffDate>=? AND "
                     "blockOffDate<?;");
    bindBounds(period, LogsController::startTimestampForMonth(1, 2025), LogsController::startTimestampForMonth(1, 2026));
    benchmark::DoNotOptimize(totals(period).flightTime);
    phases.lap();
    for (sqlite3_stmt* statement : {month, all, period})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    return stored;
}

constexpr int kPassesPerRound = 3;
// The argument that makes this program time one side of a round.
constexpr char kRoundArgument[] = "--logbook-round=";

// The side of a round asked for on the command line ("p" or "r"): prints the
// phase times of its median pass; the exit status.
int runRound(const char* side)
{
    // Both sides keep the memory they free for their next pass, as a long
    // running program's heap does, instead of mapping it afresh each time: a
    // large block mapped anew costs a page fault per page touched.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::string_view which = side;
    bool (*pass)(PhaseClock&) = which == "p" ? projectPass : which == "r" ? referencePass : nullptr;
    PhaseClock phases;
    if (!pass || !pass(phases))
        return 1;
    std::vector<PhaseClock> passes(kPassesPerRound);
    for (PhaseClock& measured : passes)
        if (!pass(measured))
            return 1;
    std::sort(passes.begin(), passes.end(),
              [](const PhaseClock& a, const PhaseClock& b) { return a.total() < b.total(); });
    for (double time : std::span(passes[kPassesPerRound / 2].times(), kPhaseCount))
        std::printf("%.0f ", time);
    return 0;
}

// One side's phase times, timed in a process of its own; nothing when it failed.
std::optional<std::vector<double>> phasesInProcessOfItsOwn(char side)
{
    const std::optional<std::string> answer = rounds::outputOfOwnProcess(kRoundArgument + std::string(1, side));
    if (!answer)
        return std::nullopt;
    std::vector<double> times;
    const char* text = answer->c_str();
    for (char* end = nullptr;; text = end) {
        const double time = std::strtod(text, &end);
        if (end == text)
            break;
        times.push_back(time);
    }
    if (times.size() != kPhaseCount)
        return std::nullopt;
    return times;
}

// Both sides in interleaved rounds, each phase's medians beside the whole's.
void Logbook(benchmark::State& state)
{
    std::vector<double> phaseTimes[2][kPhaseCount];
    auto side = [&phaseTimes](char which) {
        return [which, &phaseTimes] {
            const std::optional<std::vector<double>> times = phasesInProcessOfItsOwn(which);
            if (!times)
                return -1.0;
            double total = 0;
            for (std::size_t p = 0; p < kPhaseCount; ++p) {
                phaseTimes[which == 'p' ? 0 : 1][p].push_back((*times)[p]);
                total += (*times)[p];
            }
            return total;
        };
    };
    rounds::run(state, side('p'), side('r'), "a flight was not stored", {1.5});
    state.counters["own_processes"] = 1;
    for (std::size_t p = 0; p < kPhaseCount; ++p) {
        const std::vector<double>& mine = phaseTimes[0][p];
        const std::vector<double>& theirs = phaseTimes[1][p];
        if (mine.empty() || mine.size() != theirs.size())
            return;
        std::vector<double> ratios;
        for (std::size_t r = 0; r < mine.size(); ++r)
            ratios.push_back(mine[r] / theirs[r]);
        const std::string phase = kPhases[p];
        state.counters[phase + "_project_ms"] = rounds::median(mine) / 1e6;
        state.counters[phase + "_reference_ms"] = rounds::median(theirs) / 1e6;
        state.counters[phase + "_ratio"] = rounds::median(ratios);
    }
}

}  // namespace

BENCHMARK(Logbook)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return rounds::mainWithRounds(argc, argv, kRoundArgument, runRound);
}
