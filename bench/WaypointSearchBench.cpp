// A three-character waypoint search over 50,000 built-in waypoints, from the
// search button of the selector's search tab to the results sorted on screen
// (the query over both databases, the records made, sorted, filed by letter
// and the table laid out), against the same statement run by SQLite alone on
// the same file, every column read and the rows sorted by identifier.
// Target: at most 1.5 times the reference. Beside it ("completed_ms"), the
// time until the list's loader has completed every record it shows.
//
// Beside it, "WaypointSearchFts5" times an FTS5 trigram index over the same
// identifiers and names in a process of its own (the system's SQLite, which
// has FTS5; the project's build has none), to show what an index would give.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "InterleavedRounds.h"
#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/POIListController.h"
#include "app/aerodata/POISearchController.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "tools/waypoints_db/SyntheticWaypoints.h"
#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

namespace {

constexpr int kWaypoints = 50000;
constexpr char kSearch[] = "ber";
constexpr char kStatement[] =
    "SELECT id, waypoint_id, waypoint_type, main_runway_orientation, waypoint_longitude, waypoint_latitude, weight, "
    "custom, waypoint_country FROM waypoints WHERE (waypoint_id LIKE ? ESCAPE '\\' OR waypoint_name LIKE ? ESCAPE "
    "'\\');";

// Names of two syllables of a small vocabulary, so that a three-letter
// search finds a few thousand, as a common one does in a large database.
std::vector<ToolWaypoint> waypoints()
{
    static const char* const syllables[] = {
        "ber", "gen", "lin", "mont", "val", "dorf", "ham", "ville", "stad", "burg", "feld", "wald", "see", "berg",
        "hof", "kirch", "tal", "bach", "heim", "au",  "sur",  "mer", "port", "fort", "cas",  "tel",  "ran", "dal",
        "ton", "ford", "by",  "wick", "ley",  "mar",  "san",  "nor", "sud",  "est",  "west", "oak"};
    std::mt19937 random(60);
    std::uniform_int_distribution<int> letter('A', 'Z'), syllable(0, std::size(syllables) - 1);
    std::vector<ToolWaypoint> list = SyntheticWaypoints::world(kWaypoints);
    for (ToolWaypoint& w : list) {
        w.identifier.clear();
        for (int i = 0; i < 4; ++i)
            w.identifier += static_cast<char>(letter(random));
        std::string name = std::string(syllables[syllable(random)]) + syllables[syllable(random)];
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        w.name = name;
    }
    return list;
}

// A device home with the built-in file and an empty user database, the
// search tab on a window.
struct Fixture {
    Fixture()
    {
        const std::string resources = device.useOwnResources();
        std::string error;
        if (!WaypointsDatabaseWriter::writeBuiltIn(folder.file("waypoints.db"), waypoints(), 1, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        sqlite3* user = nullptr;
        sqlite3_open((resources + "/UserDatabase.sql").c_str(), &user);
        sqlite3_exec(user, WaypointDatabaseSchema::userDatabaseScript(), nullptr, nullptr, nullptr);
        sqlite3_close(user);
        BaseAutoreleasePool pool;
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.path().c_str()));
        owner = makeRef<POISelectorPaneController>();
        owner->loadDatabase();
        countries = makeRef<ActiveCountriesController>();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        search = POISearchController::tempController(*owner, *countries);
        stack = makeRef<UINavigationController>(Ref<UIViewController>(search));
        window->setRootViewController(stack);
        sqlite3* raw = nullptr;
        sqlite3_open_v2(folder.file("waypoints.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        reference = raw;
    }

    static Fixture& shared()
    {
        static Fixture& fixture = *new Fixture();
        return fixture;
    }

    TemporaryDevice device;
    TemporaryFolder folder {"pelindor-search-bench"};
    Ref<POISelectorPaneController> owner;
    Ref<ActiveCountriesController> countries;
    Ref<UIWindow> window;
    Ref<POISearchController> search;
    Ref<UINavigationController> stack;
    sqlite3* reference = nullptr;
};

// One search through the screens: the search button pressed with the text
// until the results list shows its sorted rows (the time to here is
// `toRows`), then until its loader has completed every record on screen
// (`toCompleted`); the number of rows shown, -1 when no list came.
long searchOnScreen(Fixture& f, double* toRows = nullptr, double* toCompleted = nullptr)
{
    BaseAutoreleasePool pool;
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    f.search->searchBar()->setText(nsString(kSearch));
    f.search->searchBarSearchButtonClicked(f.search->searchBar());
    auto* list = dynamic_cast<POIListController*>(f.stack->topViewController());
    if (!list)
        return -1;
    UITableView* table = list->listTableView();
    table->layoutIfNeeded();
    if (toRows)
        *toRows = since();
    while (list->isLoading())
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.0005).get());
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
    table->layoutIfNeeded();
    if (toCompleted)
        *toCompleted = since();
    long rows = 0;
    for (long section = 0; section < table->numberOfSections(); ++section)
        rows += table->numberOfRowsInSection(section);
    f.stack->popViewControllerAnimated(false);
    return rows;
}

// The median of nine searches through the screens, after one unmeasured:
// to the sorted rows, and the completed records beside it.
double medianToRows(Fixture& f, double& completed)
{
    std::vector<double> rows, whole;
    if (searchOnScreen(f) <= 0)
        return -1;
    for (int pass = 0; pass < 5; ++pass) {
        double toRows = 0, toCompleted = 0;
        if (searchOnScreen(f, &toRows, &toCompleted) <= 0)
            return -1;
        rows.push_back(toRows);
        whole.push_back(toCompleted);
    }
    completed = rounds::median(whole);
    return rounds::median(rows);
}

// The statement alone: bound, stepped, every column read, sorted by identifier.
long searchInSQLite(sqlite3* database)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, kStatement, -1, &statement, nullptr);
    const std::string prefix = "BER%", contains = std::string("%") + kSearch + "%";
    sqlite3_bind_text(statement, 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, contains.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < columns; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    return static_cast<long>(rows.size());
}

void WaypointSearch(benchmark::State& state)
{
    Fixture& f = Fixture::shared();
    const long onScreen = searchOnScreen(f), alone = searchInSQLite(f.reference);
    if (onScreen <= 0 || onScreen != alone) {
        state.SkipWithError("the screen and SQLite found different rows");
        return;
    }
    std::vector<double> completed;
    const auto project = [&f, &completed] {
        double whole = 0;
        const double toRows = medianToRows(f, whole);
        completed.push_back(whole);
        return toRows;
    };
    const auto reference = [&f] { return rounds::timePasses([&f] { return searchInSQLite(f.reference) > 0; }, 5); };
    rounds::run(state, project, reference, "a search found nothing", {1.5});
    state.counters["rows"] = static_cast<double>(onScreen);
    // Every record on screen completed (names, elevations, runways) by the list's loader.
    state.counters["completed_ms"] = rounds::median(completed) / 1e6;
}
BENCHMARK(WaypointSearch)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same search with and without an FTS5 trigram index, in the program of
// its own: what the index would save ("index_ms" against "like_ms").
void WaypointSearchTrigramIndex(benchmark::State& state)
{
    Fixture& f = Fixture::shared();
    const std::string command = std::string("'") + PELINDOR_FTS5_PROGRAM + "' '" + f.folder.file("waypoints.db") + "'";
    double like = 0, indexed = 0;
    long likeRows = 0, indexRows = 0;
    for (auto _ : state) {
        FILE* program = popen(command.c_str(), "r");
        const int read = program ? std::fscanf(program, "%lf %lf %ld %ld", &like, &indexed, &likeRows, &indexRows) : 0;
        if (!program || pclose(program) != 0 || read != 4) {
            state.SkipWithError("the trigram index program failed or found other rows");
            return;
        }
    }
    state.counters["like_ms"] = like / 1e6;
    state.counters["index_ms"] = indexed / 1e6;
    state.counters["index_ratio"] = indexed / like;
    state.counters["rows"] = static_cast<double>(indexRows);
}
BENCHMARK(WaypointSearchTrigramIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
