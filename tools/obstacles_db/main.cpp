// obstacles_db FILE [TIMESTAMP]: writes the demo obstacle database, invented
// obstacles standing on the demo terrain, with the bake date TIMESTAMP
// (seconds since 1970; now when not given).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "tools/map_package/MapPackageTool.h"
#include "tools/map_package/ReliefSurface.h"
#include "tools/obstacles_db/SyntheticObstacles.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [TIMESTAMP]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const double timestamp = argc == 3 ? std::strtod(argv[2], &end) : static_cast<double>(std::time(nullptr));
    if (argc == 3 && (end == argv[2] || *end != '\0')) {
        std::fprintf(stderr, "obstacles_db: not a timestamp: %s\n", argv[2]);
        return 2;
    }
    const GeoBox region = MapPackageTool::Options{}.region;
    const ReliefSurface relief(region);
    const auto obstacles = SyntheticObstacles::make(
        region, [&](double longitude, double latitude) { return relief.height(longitude, latitude); });
    // The writer creates its tables: an older file would make it fail.
    unlink(argv[1]);
    if (!SyntheticObstacles::write(argv[1], obstacles, timestamp)) {
        std::fprintf(stderr, "obstacles_db: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
