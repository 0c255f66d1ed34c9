// A 2,000-point GPX route over the demo region imported as a navigation plan
// (each point looked up within 200 m in the region's waypoint database, every
// other point lying on a waypoint) and exported again as GPX, against gpsbabel
// reading and writing the same route. Both sides are whole processes that
// read the file and write theirs, so each pays its own start; the project's
// process also opens its databases, as the application has them open.
// Target: at most 1.5 times gpsbabel. The row also reports the lookups' share
// of the project's import and export ("lookup_share").
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "InterleavedRounds.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/navplan/NavPlanStore.h"
#include "app/navplan/NavPlanTexts.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "tools/waypoints_db/SyntheticWaypoints.h"
#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

namespace {

constexpr char kRound[] = "--plan-exchange-round=";
constexpr int kPoints = 2000;
const ToolBox kDemoRegion {6.0, 42.5, 9.0, 45.0};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The region's database in <folder>/waypoints and the route in <folder>/route.gpx.
struct Setup {
    Setup()
    {
        std::vector<ToolWaypoint> waypoints = SyntheticWaypoints::aerodromes(kDemoRegion);
        const std::vector<ToolWaypoint> points = SyntheticWaypoints::navigationPoints(kDemoRegion);
        waypoints.insert(waypoints.end(), points.begin(), points.end());
        std::string error;
        std::filesystem::create_directories(folder.path() + "/waypoints");
        if (!WaypointsDatabaseWriter::writeBuiltIn(folder.path() + "/waypoints/waypoints.db", waypoints, 1, error))
            std::abort();
        std::ostringstream gpx;
        gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"bench\" version=\"1.1\">\n"
               "<rte><name>Across the region</name>\n";
        gpx.precision(7);
        // A meandering flight across the region, 2 km a step: every other
        // point on the waypoint nearest the line, the others on the line.
        for (int i = 0; i < kPoints; ++i) {
            const double t = static_cast<double>(i) / kPoints;
            double latitude = kDemoRegion.south + 0.2 + t * 2.1 + 0.3 * std::sin(t * 40);
            double longitude = kDemoRegion.west + 0.2 + t * 2.6 + 0.3 * std::cos(t * 31);
            if (i % 2 == 0) {
                const ToolWaypoint* nearest = &waypoints.front();
                for (const ToolWaypoint& w : waypoints)
                    if (std::hypot(w.latitude - latitude, w.longitude - longitude) <
                        std::hypot(nearest->latitude - latitude, nearest->longitude - longitude))
                        nearest = &w;
                latitude = nearest->latitude;
                longitude = nearest->longitude;
            }
            gpx << "<rtept lat=\"" << latitude << "\" lon=\"" << longitude << "\"><ele>" << (300 + i % 900)
                << "</ele><name>P" << i << "</name></rtept>\n";
        }
        gpx << "</rte>\n</gpx>\n";
        std::ofstream(route()) << gpx.str();
    }
    std::string route() const { return folder.path() + "/route.gpx"; }
    TemporaryFolder folder {"pelindor-plan-exchange-bench"};
};

// The project's waypoint databases over the region's file, in the device home
// of the folder: its user database is made by the first run (untimed), as the
// application finds it made; the plans of earlier runs are gone.
struct Project {
    explicit Project(const std::string& folder)
    {
        (void)Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        DeviceHome::setPath(folder + "/home");
        std::filesystem::remove_all(NavPlanStore::savePath()->text());
        StoragePaths::setWaypointsPath(BaseString::stringWithCString((folder + "/waypoints").c_str()));
        databases->loadDatabase();
    }
    BaseAutoreleasePool pool;
    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    NavPlanStore store {*databases};
};

// The route imported and exported again, as the application does it.
bool exchange(const std::string& folder)
{
    Project project(folder);
    Ref<NSData> route = NSData::dataWithContentsOfFile(folder + "/route.gpx", nullptr);
    if (!route || !project.store.importItem(route.get(), nsString("route.gpx").get(), nullptr))
        return false;
    // Exported as the mail attaches it: the imported plan of the list, as GPX.
    Ref<NSMutableDictionary> sections = project.store.sections();
    const std::vector<Ref<NSString>> titles = project.store.sectionsTitles();
    const auto* section =
        titles.size() == 1 ? dynamic_cast<const NSArray*>(sections->objectForKey(titles[0].get()).get()) : nullptr;
    Ref<NSData> gpx = section && section->count() == 1
                          ? NavPlanTexts::gpx(dynamic_cast<const NSDictionary*>(section->objectAtIndex(0).get()))
                          : nullptr;
    return gpx && gpx->writeToFile(folder + "/project.gpx", 0644, nullptr);
}

// Prints the seconds of the route's lookups alone over those of the whole
// import and export, in a run of its own (not one of the timed rounds).
bool lookUpShare(const std::string& folder)
{
    Project project(folder);
    std::ifstream text(folder + "/route.gpx");
    std::vector<std::pair<double, double>> points;
    for (std::string line; std::getline(text, line);) {
        double latitude = 0, longitude = 0;
        if (std::sscanf(line.c_str(), "<rtept lat=\"%lf\" lon=\"%lf\"", &latitude, &longitude) == 2)
            points.emplace_back(longitude, latitude);
    }
    auto start = std::chrono::steady_clock::now();
    for (const auto& [longitude, latitude] : points)
        benchmark::DoNotOptimize(project.store.lookUpWaypointAtLon(longitude, latitude));
    const double lookUps = secondsSince(start);
    start = std::chrono::steady_clock::now();
    if (!exchange(folder))
        return false;
    std::printf("%f\n", lookUps / secondsSince(start));
    return true;
}

// The side a process started again runs: "exchange:<folder>" or "share:<folder>".
int exchangeRound(const char* request)
{
    const std::string text = request;
    if (text.starts_with("exchange:"))
        return exchange(text.substr(9)) ? 0 : 1;
    if (text.starts_with("share:"))
        return lookUpShare(text.substr(6)) ? 0 : 1;
    return 1;
}

double timeProcess(const std::function<bool()>& process)
{
    const auto start = std::chrono::steady_clock::now();
    if (!process())
        return -1;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

bool runGpsbabel(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        const std::string in = folder + "/route.gpx", out = folder + "/reference.gpx";
        execlp("gpsbabel", "gpsbabel", "-r", "-i", "gpx", "-f", in.c_str(), "-o", "gpx", "-F", out.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PlanGpxImportExport(benchmark::State& state)
{
    Setup setup;
    const std::string folder = setup.folder.path();
    const std::optional<std::string> share = rounds::outputOfOwnProcess(kRound + std::string("share:") + folder);
    rounds::run(
        state,
        [&] {
            return timeProcess([&] {
                return rounds::outputOfOwnProcess(kRound + std::string("exchange:") + folder).has_value();
            });
        },
        [&] { return timeProcess([&] { return runGpsbabel(folder); }); }, "a side failed (is gpsbabel installed?)",
        {1.5, false});
    if (share)
        state.counters["lookup_share"] = std::atof(share->c_str());
}
BENCHMARK(PlanGpxImportExport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return rounds::mainWithRounds(argc, argv, kRound, exchangeRound); }
