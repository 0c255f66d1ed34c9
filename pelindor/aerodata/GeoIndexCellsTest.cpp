#include "pelindor/aerodata/GeoIndexCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pelindor/aerodata/WaypointTypes.h"

namespace {

int cell(int latitude, int longitude) { return latitude * 360 + longitude + 32580; }

// The box of a radius around a position, as the area loads take it.
std::vector<int> cellsAround(double latitude, double longitude, double radiusNM)
{
    const double dLat = radiusNM / 60, dLon = radiusNM / (60 * std::cos(latitude * M_PI / 180));
    return GeoIndexCells::cellsForBox(longitude - dLon, longitude + dLon, latitude - dLat, latitude + dLat);
}

TEST(GeoIndexCellsTest, CellsRunWestToEastThenSouthToNorth)
{
    EXPECT_EQ(cellsAround(46.2, 6.1, 10), (std::vector<int> {cell(46, 5), cell(46, 6)}));
    EXPECT_EQ(cellsAround(46.95, 7.9, 10), (std::vector<int> {cell(46, 7), cell(47, 7), cell(46, 8), cell(47, 8)}));

    const std::vector<int> wide = cellsAround(46.5, 6.6, 200);
    ASSERT_EQ(wide.size(), 77u);  // latitudes 43 to 49, longitudes 1 to 11
    EXPECT_EQ(wide.front(), cell(43, 1));
    EXPECT_EQ(wide.back(), cell(49, 11));
}

TEST(GeoIndexCellsTest, TheAntimeridianSplitsTheBoxAndThePolesClamp)
{
    struct Case {
        double west, east;
        std::vector<LongitudeSpan> spans;
    };
    const Case cases[] = {
        {178.5, 181.5, {{178.5, 180}, {-180, -178.5}}},
        {-181.0, -179.5, {{179.0, 180}, {-180, -179.5}}},
        {-10, 10, {{-10, 10}}},
        {-200, 200, {{-180, 180}}},
    };
    for (const Case& c : cases) {
        const auto spans = GeoIndexCells::longitudeSpans(c.west, c.east);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.west;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_DOUBLE_EQ(spans[i].west, c.spans[i].west) << c.west;
            EXPECT_DOUBLE_EQ(spans[i].east, c.spans[i].east) << c.west;
        }
    }
    // A waypoint just across the meridian is in a listed cell.
    const std::vector<int> across = GeoIndexCells::cellsForBox(179.2, 180.8, -17.5, -16.5);
    EXPECT_EQ(across, (std::vector<int> {cell(-18, 179), cell(-17, 179), cell(-18, -180), cell(-17, -180)}));
    EXPECT_NE(std::find(across.begin(), across.end(), geoIndexForPosition(-17.1, -179.6)), across.end());

    // Over the pole the rows stop at 89, where a waypoint at 90° N is kept.
    const std::vector<int> polar = GeoIndexCells::cellsForBox(10.2, 10.8, 88.5, 91.5);
    EXPECT_EQ(polar, (std::vector<int> {cell(88, 10), cell(89, 10)}));
    EXPECT_EQ(polar.back(), geoIndexForPosition(90, 10.5));
}

}  // namespace
