// Small airspace databases for tests (header only, not part of the library):
// a file with the zones table, zones written through the one bound insert,
// their outlines encoded by the one codec.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

struct TestZone {
    TestZone(std::string zoneName, std::vector<ZoneDrawingRecord> zoneOutline)
        : name(std::move(zoneName)), outline(std::move(zoneOutline))
    {
    }
    TestZone& withClass(int code) { zoneClass = code; return *this; }
    TestZone& withAltitudes(int bottom, int top) { minAltitude = bottom; maxAltitude = top; return *this; }
    TestZone& withBox(double w, double s, double e, double n) { west = w; south = s; east = e; north = n; return *this; }
    TestZone& withIdentifier(std::string text) { identifier = std::move(text); return *this; }
    TestZone& withTag(std::string tag) { userTag = std::move(tag); return *this; }
    TestZone& withRawOutline(std::string text) { rawOutline = std::move(text); return *this; }

    std::string name;
    std::vector<ZoneDrawingRecord> outline;
    int zoneClass = 4;
    int minAltitude = 0, maxAltitude = 6500;
    // Defaults to the outline's line and move points (arcs and circles give
    // their centre ± radius in degrees, near enough for a test box).
    double west = 0, south = 0, east = 0, north = 0;
    std::string identifier;
    std::string userTag;
    // Written as the outline text when set, instead of the records.
    std::string rawOutline;
};

// A closed square outline of the given corners, drawn west to east.
inline std::vector<ZoneDrawingRecord> squareOutline(double west, double south, double east, double north)
{
    return {ZoneDrawingRecord::moveTo(west, south), ZoneDrawingRecord::lineTo(east, south),
            ZoneDrawingRecord::lineTo(east, north), ZoneDrawingRecord::lineTo(west, north)};
}

class TestAirspaceDatabase {
public:
    explicit TestAirspaceDatabase(const std::string& path)
        : database_(adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()),
                                            0x6 | SQLWrapper::kOpenAtConstruction,
                                            AirspaceDatabaseSchema::airspaceDatabaseScript())))
    {
    }

    TestAirspaceDatabase& add(TestZone zone)
    {
        BaseAutoreleasePool pool;
        if (zone.west == 0 && zone.east == 0)
            fillBox(zone);
        ZoneRow row;
        row.name = zone.name;
        row.zoneClass = zone.zoneClass;
        row.lower = std::to_string(zone.minAltitude) + " ft";
        row.upper = std::to_string(zone.maxAltitude) + " ft";
        row.minAltitude = zone.minAltitude;
        row.maxAltitude = zone.maxAltitude;
        row.polygon = !zone.rawOutline.empty()
                          ? zone.rawOutline
                          : std::string(ZoneDrawingRecords::outlineText(zone.outline, 0x5eed1234)->view());
        row.minLongitude = zone.west;
        row.minLatitude = zone.south;
        row.maxLongitude = zone.east;
        row.maxLatitude = zone.north;
        row.identifier = zone.identifier;
        row.userTag = zone.userTag;
        row.custom = zone.userTag.empty() ? 0 : 1;
        row.country = zone.userTag.empty() ? "test" : "import";
        EXPECT_TRUE(AirspaceDatabaseSchema::insertZone(database_.get(), row)) << zone.name;
        return *this;
    }

    SQLWrapper* wrapper() const { return database_.get(); }

private:
    static void fillBox(TestZone& zone)
    {
        zone.west = zone.south = 1e9;
        zone.east = zone.north = -1e9;
        for (const ZoneDrawingRecord& record : zone.outline) {
            const double reach = record.type >= ZoneDrawingRecord::Arc ? record.radius / 1852.0 / 60 * 1.5 : 0;
            zone.west = std::min(zone.west, record.longitude - reach);
            zone.east = std::max(zone.east, record.longitude + reach);
            zone.south = std::min(zone.south, record.latitude - reach);
            zone.north = std::max(zone.north, record.latitude + reach);
        }
    }

    BaseRef<SQLWrapper> database_;
};
