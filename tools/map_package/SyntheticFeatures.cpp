/*
 * Builds a complete set of map features from formulas, with no input data. Shapes are fixed by
 * fractions of the region, while lines are drawn out over the larger extent, so a wider extent
 * continues the same coast. The coastline comes first: the land ring reuses its points, the first
 * border begins at its latitude, and places are kept north of it.
 */
#include "tools/map_package/SyntheticFeatures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 400;

// Samples fn at kSteps + 1 longitudes, west to east with both ends included; region only goes
// through to fn.
GeoLine lineAcross(const GeoBox& extent, double (*fn)(const GeoBox&, double), const GeoBox& region)
{
    GeoLine line;
    for (int i = 0; i <= kSteps; ++i) {
        const double lon = extent.west + (extent.east - extent.west) * i / kSteps;
        line.push_back({lon, fn(region, lon)});
    }
    return line;
}

}  // namespace

double SyntheticFeatures::coastLatitude(const GeoBox& region, double lon)
{
    const double width = region.east - region.west;
    const double height = region.north - region.south;
    // Runs outside 0 to 1 beyond the region, where the sines simply continue. The sum below stays
    // between 0.18 and 0.52 of the height at any longitude.
    const double u = (lon - region.west) / width;
    // A bay in the middle and a cape towards the east.
    return region.south + height * (0.35 + 0.12 * std::sin(u * 2 * M_PI) + 0.05 * std::sin(u * 7 * M_PI + 1));
}

MapFeatures SyntheticFeatures::make(const GeoBox& region, const GeoBox& extent)
{
    MapFeatures features;
    GeoLine coast = lineAcross(extent, coastLatitude, region);
    features.coastlines.push_back(coast);
    // The coast from west to east, then the two northern corners. The ring is left open here; the
    // renderer closes it.
    GeoLine land = coast;
    land.push_back({extent.east, extent.north});
    land.push_back({extent.west, extent.north});
    features.land.push_back(land);

    const double width = region.east - region.west;
    const double height = region.north - region.south;
    // A border running north from the coast, winding a little.
    GeoLine border;
    const double borderLon = region.west + 0.4 * width;
    auto borderAt = [&](double lat) { return borderLon + 0.04 * width * std::sin((lat - region.south) / height * 5); };
    for (int i = 0; i <= kSteps; ++i) {
        // Ends beyond the extent's north edge, since the coast lies above the region's south, so
        // no tile shows a loose end.
        const double lat = coastLatitude(region, borderLon) + (extent.north - region.south) * i / kSteps;
        border.push_back({borderAt(lat), lat});
    }
    features.borders.push_back(border);
    // A second one splitting the eastern land at three quarters of the
    // height, starting on the first.
    GeoLine east;
    const double start = borderAt(region.south + 0.75 * height);
    for (int i = 0; i <= kSteps; ++i) {
        const double lon = start + (extent.east - start) * i / kSteps;
        // Zero at the start, which puts the first point exactly on the first border at three
        // quarters of the height.
        const double wave = std::sin((lon - start) / width * 9);
        east.push_back({lon, region.south + 0.75 * height + 0.03 * height * wave});
    }
    features.borders.push_back(east);

    struct Made {
        const char* name;
        // Position as fractions of the region's width and height, from its south-west corner.
        double u, v;
        long population;
    };
    static const Made made[] = {
        {"Portmare", 0.18, 0.44, 240000}, {"Calanque", 0.55, 0.33, 52000}, {"Vallorbe", 0.3, 0.7, 18000},
        {"Montaval", 0.7, 0.62, 9000},    {"Serrane", 0.85, 0.9, 3500},   {"Pradel", 0.1, 0.85, 1800},
        {"Ostrelle", 0.9, 0.48, 26000},
    };
    for (const Made& place : made) {
        // Calanque shows the lift: at u = 0.55 the coast is at about 0.338 of the height, so its
        // 0.33 becomes 0.358. Portmare's 0.44 is already far enough north and stays.
        const double lon = region.west + place.u * width;
        // Coastal places sit just inland of the coast.
        const double lat = std::max(region.south + place.v * height, coastLatitude(region, lon) + 0.02 * height);
        features.places.push_back({place.name, {lon, lat}, place.population});
    }
    features.credit = "Synthetic demo map: made-up coastline, borders and places. Not for navigation.\n";
    return features;
}
