// timezones_db: writes the time-zone boundary database from GeoJSON.
//   timezones_db <zones.geojson> <timezones.db>
// The input is a FeatureCollection whose features carry the tz name in
// properties.tzid, in the layout of the public time-zone boundary releases;
// the project's own coarse outlines are tools/timezones_db/zones.geojson.
#include <cstdio>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "tools/timezones_db/TimeZonesDatabaseWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: timezones_db <zones.geojson> <timezones.db>\n");
        return 2;
    }
    BaseAutoreleasePool pool;
    std::vector<TimeZoneEntry> zones;
    std::string error;
    if (!TimeZonesDatabaseWriter::readGeoJSON(argv[1], zones, error) ||
        !TimeZonesDatabaseWriter::write(argv[2], zones, error)) {
        std::fprintf(stderr, "timezones_db: %s\n", error.c_str());
        return 1;
    }
    size_t rings = 0;
    for (const TimeZoneEntry& zone : zones)
        rings += zone.rings.size();
    std::printf("%zu zones, %zu boundaries written to %s\n", zones.size(), rings, argv[2]);
    return 0;
}
