// Writes "timezones.db": the tables `zones` (zone_id, name) and `Boundaries`
// (zone_id, boundary, minLon, maxLon), each boundary the Base64 text of a
// masked blob of (longitude, latitude) double pairs.
#pragma once

#include <string>
#include <vector>

struct TimeZoneRing {
    std::vector<double> points; // x0, y0, x1, y1, ...
};

struct TimeZoneEntry {
    std::string name;
    std::vector<TimeZoneRing> rings;
};

class TimeZonesDatabaseWriter {
public:
    // The zones of a GeoJSON FeatureCollection: each feature's
    // properties.tzid and the outer rings of its Polygon or MultiPolygon
    // (holes are left out: the lookup tests boundaries one by one, first
    // match wins). False with a message for text that is not such a file.
    static bool readGeoJSON(const std::string& path, std::vector<TimeZoneEntry>& zones, std::string& error);
    // Replaces the file at the path; false with a message on failure.
    static bool write(const std::string& path, const std::vector<TimeZoneEntry>& zones, std::string& error);
};
