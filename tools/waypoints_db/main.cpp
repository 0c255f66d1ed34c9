// waypoints_db: writes the waypoint resources of the application into a
// folder: "waypoints.db", "UserDatabase.sql", "Countries.plist" and
// "states.plist". See README.md.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "tools/waypoints_db/AviationDataReader.h"
#include "tools/waypoints_db/IsoCodesReader.h"
#include "tools/waypoints_db/SyntheticWaypoints.h"
#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: waypoints_db <folder> [--synthetic] [--data airfields.json] [--area W,S,E,N] "
                         "[--bake SECONDS] [--iso-codes FOLDER] [--world COUNT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string folder = argv[1];
    std::string data, isoCodes = IsoCodesReader::kDefaultFolder;
    // The demo packages' region widened by one degree.
    ToolBox box {6.0, 42.5, 9.0, 45.0};
    long long bake = static_cast<long long>(std::time(nullptr));
    int world = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--synthetic")
            data.clear();
        else if (option == "--data" && hasValue)
            data = argv[++i];
        else if (option == "--area" && hasValue &&
                 std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &box.west, &box.south, &box.east, &box.north) == 4)
            continue;
        else if (option == "--bake" && hasValue)
            bake = std::atoll(argv[++i]);
        else if (option == "--iso-codes" && hasValue)
            isoCodes = argv[++i];
        else if (option == "--world" && hasValue)
            world = std::atoi(argv[++i]);
        else
            return usage();
    }

    const auto countries = IsoCodesReader::countryNames(isoCodes);
    std::vector<ToolWaypoint> waypoints;
    std::string error;
    if (world > 0) {
        waypoints = SyntheticWaypoints::world(world);
    } else {
        if (data.empty())
            waypoints = SyntheticWaypoints::aerodromes(box);
        else if (!AviationDataReader::read(data, box, countries, waypoints, error)) {
            std::fprintf(stderr, "waypoints_db: %s\n", error.c_str());
            return 1;
        }
        const std::vector<ToolWaypoint> points = SyntheticWaypoints::navigationPoints(box);
        waypoints.insert(waypoints.end(), points.begin(), points.end());
    }
    if (!WaypointsDatabaseWriter::writeBuiltIn(folder + "/waypoints.db", waypoints, bake, error) ||
        !WaypointsDatabaseWriter::writeUserTemplate(folder + "/UserDatabase.sql", error)) {
        std::fprintf(stderr, "waypoints_db: %s\n", error.c_str());
        return 1;
    }
    // Every country of ISO 3166 and the invented one, sorted.
    std::set<std::string> names = {"Synthetica"};
    for (const auto& [code, name] : countries)
        names.insert(name);
    if (!IsoCodesReader::writeNames(folder + "/Countries.plist", std::vector<std::string>(names.begin(), names.end())) ||
        !IsoCodesReader::writeNames(folder + "/states.plist", IsoCodesReader::unitedStates(isoCodes))) {
        std::fprintf(stderr, "waypoints_db: the country lists cannot be written into %s\n", folder.c_str());
        return 1;
    }
    std::printf("waypoints_db: %zu waypoints, bake %lld, into %s\n", waypoints.size(), bake, folder.c_str());
    return 0;
}
