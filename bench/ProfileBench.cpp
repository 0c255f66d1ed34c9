// The route profile under the map, one live refresh at a time. Row "terrain":
// the heights of a refresh (the lead-in, a 50 NM segment and the lead-out,
// 3 x 1024 values sampled at 21 points a nautical mile) through the elevation
// profile vectors, against the same points read with GDAL from the same
// level 8 grid written as an ESRI ASCII grid, bilinear over a 2 x 2
// GDALRasterIO window per point, in this process, in interleaved rounds; a
// pass of either side follows one of its own, as refreshes follow each other.
// Row "refresh": the whole refresh as the strip runs it, new legs with their
// heights and airspace bands and the 640 x 128 picture drawn, its CPU time
// against 10 ms of one core. Both rows state the machine's load average.
#include <benchmark/benchmark.h>

#include <gdal/gdal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "InterleavedRounds.h"
#include "pelindor/aerodata/AirspaceOutline.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "pelindor/profile/ElevationComposer.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/ElevationVector.h"
#include "pelindor/terrain/EsriGridTestSupport.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr double kNauticalMile = 1852.0;
constexpr double kSegmentNM = 50;
// The segment flown east-north-east over the package, and its lead legs of 16
// pixels' worth at 640 pixels.
constexpr double kStartLongitude = 7.05, kStartLatitude = 46.1;
constexpr double kCourse = 70;

// The bench's airspaces as a loaded shared cache would hold them.
class BenchAirspaces : public AirspacesCache {
public:
    explicit BenchAirspaces(BaseArray* zones) : AirspacesCache(true, true, 0), zones_(retain(zones)) {}
    ~BenchAirspaces() override { release(zones_); }

protected:
    bool loadItems(double, double, double) override
    {
        items()->removeAllObjects();
        items()->addObjectsFromArray(zones_);
        return true;
    }

private:
    BaseArray* zones_;
};

BaseDictionary* zone(const char* id, double west, double south, double east, double north, const char* lower,
                     const char* upper)
{
    const std::vector<ZoneDrawingRecord> records = {
        ZoneDrawingRecord::moveTo(west, south), ZoneDrawingRecord::lineTo(east, south),
        ZoneDrawingRecord::lineTo(east, north), ZoneDrawingRecord::lineTo(west, north),
        ZoneDrawingRecord::lineTo(west, south)};
    auto* item = new (0) BaseDictionary();
    item->setCStringForCStringKey(id, "id");
    item->setIntForCStringKey(4, "zone_class", 1);
    item->setIntForCStringKey(0, "zone_min_alt", 1);
    item->setIntForCStringKey(9500, "zone_max_alt", 1);
    item->setObjectForCStringKey(ZoneDrawingRecords::outlineText(records, 0x5eed1234), "zone_polygon");
    item->setDoubleForCStringKey(west, "zone_min_lon", 1);
    item->setDoubleForCStringKey(south, "zone_min_lat", 1);
    item->setDoubleForCStringKey(east, "zone_max_lon", 1);
    item->setDoubleForCStringKey(north, "zone_max_lat", 1);
    item->setCStringForCStringKey(lower, "zone_lower");
    item->setCStringForCStringKey(upper, "zone_upper");
    return item;
}

// A level 8 package over the segment, the same grid as an ESRI ASCII grid
// opened in GDAL, and the points a refresh samples.
class World {
public:
    World()
    {
        BaseEventLoop::mainLoop();
        const double area[4] = {6.8, 45.9, 8.4, 46.7};
        layout = TerrainFoldersTestSupport::elevationPackage(
            "PROFILE", area, GaussianSurface(300, {{7.5, 46.3, 2200, 0.1}, {7.9, 46.4, 1400, 0.06}}));
        folders.install(layout);
        sampler = adoptRef(new ElevationSampler(1));
        writeGrid(area);
        GDALAllRegister();
        dataset = GDALOpen(gridPath.c_str(), GA_ReadOnly);
        band = dataset ? GDALGetRasterBand(dataset, 1) : nullptr;

        const BasePoint end = GeoUtilities::destinationPoint(kSegmentNM * kNauticalMile, kCourse, kStartLongitude,
                                                             kStartLatitude);
        const double lead = kSegmentNM * kNauticalMile / 640 * 16;
        const BasePoint before = GeoUtilities::destinationPoint(lead, kCourse + 180, kStartLongitude, kStartLatitude);
        const BasePoint after = GeoUtilities::destinationPoint(lead, kCourse, end.x, end.y);
        segments = {{before.x, before.y, kStartLongitude, kStartLatitude},
                    {kStartLongitude, kStartLatitude, end.x, end.y},
                    {end.x, end.y, after.x, after.y}};
        endLongitude = end.x;
        endLatitude = end.y;
        for (const auto& s : segments)
            addPoints(s);
    }
    ~World()
    {
        if (dataset)
            GDALClose(dataset);
        std::remove(gridPath.c_str());
    }

    // GDAL's answer at a point: bilinear between the four grid nodes around
    // it, read as one 2 x 2 window.
    float gdalHeight(double longitude, double latitude) const
    {
        const double x = (longitude - west) / step, y = (north - latitude) / step;
        const int i = std::min(static_cast<int>(x), columns - 2), j = std::min(static_cast<int>(y), rows - 2);
        float window[4];
        if (GDALRasterIO(band, GF_Read, i, j, 2, 2, window, 2, 2, GDT_Float32, 0, 0) != CE_None)
            return ElevationSampler::kNoElevation;
        const float fx = static_cast<float>(x - i), fy = static_cast<float>(y - j);
        const float top = window[0] + (window[1] - window[0]) * fx;
        const float bottom = window[2] + (window[3] - window[2]) * fx;
        return top + (bottom - top) * fy;
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
    TerrainFoldersTestSupport folders;
    PackageSpec layout;
    BaseRef<ElevationSampler> sampler;
    std::string gridPath;
    GDALDatasetH dataset = nullptr;
    GDALRasterBandH band = nullptr;
    double west = 0, north = 0, step = 0;
    int columns = 0, rows = 0;
    std::vector<std::array<double, 4>> segments;
    std::vector<std::pair<double, double>> points;
    double endLongitude = 0, endLatitude = 0;

private:
    void writeGrid(const double area[4])
    {
        gridPath = folders.privateFolder() + "/profile.asc";
        EsriGrid grid;
        if (!EsriGrid::write(layout, area, gridPath, &grid))
            return;
        west = grid.west;
        north = grid.north();
        step = grid.step;
        columns = grid.columns;
        rows = grid.rows;
    }
    // The sub-sample points of a profile vector over the segment.
    void addPoints(const std::array<double, 4>& s)
    {
        const double nm = std::clamp(GeoUtilities::distanceBetween(s[1], s[0], s[3], s[2]) / kNauticalMile, 1.0, 500.0);
        const unsigned count = std::max(static_cast<unsigned>(nm * 21), 1024u);
        const unsigned used = count / 1024 * 1024;
        for (unsigned k = 0; k < used; ++k) {
            const BasePoint p = GeoUtilities::intermediatePoint(s[0], s[1], s[2], s[3], static_cast<double>(k) / count);
            points.emplace_back(p.x, p.y);
        }
    }
};

// The machine's one-minute load average, stated with the times.
double loadAverage()
{
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

World& world()
{
    static World* shared = new World();
    return *shared;
}

// The project's heights of one refresh: the three profile vectors.
bool projectPass(World& w)
{
    BaseAutoreleasePool pool;
    float highest = 0;
    for (const auto& s : w.segments) {
        auto* vector = new ElevationVector(w.sampler.get());
        vector->loadValues(s[0], s[1], s[2], s[3]);
        highest = std::max(highest, vector->maxElevation());
        BaseObject::release(vector);
    }
    benchmark::DoNotOptimize(highest);
    return highest > 0;
}

// GDAL's heights at the same points, given to it ready (the project's side
// finds them along the great circles itself).
bool referencePass(World& w)
{
    float highest = 0;
    for (const auto& [longitude, latitude] : w.points)
        highest = std::max(highest, w.gdalHeight(longitude, latitude));
    benchmark::DoNotOptimize(highest);
    return highest > 0;
}

constexpr int kPasses = 15;

// Both sides in interleaved rounds: at most the reference's time. The load
// average of the machine when the row ran is printed beside it.
void Profile_Terrain(benchmark::State& state)
{
    World& w = world();
    if (!w.band) {
        state.SkipWithError("GDAL cannot open the grid");
        return;
    }
    // Both sides must read the same heights for the ratio to mean anything.
    for (const auto& [longitude, latitude] : w.points) {
        if (std::fabs(w.gdalHeight(longitude, latitude) - w.sampler->elevationAt(latitude, longitude)) > 0.05f) {
            state.SkipWithError("GDAL and the package disagree");
            return;
        }
    }
    const auto project = [&] { return rounds::timePasses([&] { return projectPass(w); }, kPasses); };
    const auto reference = [&] { return rounds::timePasses([&] { return referencePass(w); }, kPasses); };
    rounds::run(state, project, reference, "a side found no terrain", {1.0});
    state.counters["points"] = static_cast<double>(w.points.size());
    state.counters["load_1min"] = loadAverage();
}

// The strip's 10 s refresh: a new two-waypoint route (three legs sampled,
// their bands found) and the picture drawn with the bands.
void Profile_Refresh(benchmark::State& state)
{
    World& w = world();
    BaseAutoreleasePool pool;
    BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(1, BaseString::fromLiteral("airspacesOnElevation"));
    auto* zones = BaseObject::autorelease(new BaseArray());
    zones->addObject(zone("TMA", 7.3, 46.1, 7.7, 46.5, "2500", "FL 95"));
    zones->addObject(zone("CTR", 7.8, 46.2, 8.0, 46.45, "GND", "4500"));
    zones->addObject(zone("TRA", 7.0, 46.0, 8.2, 46.6, "1000 AGL", "FL 65"));
    auto* source = new BenchAirspaces(zones);
    source->updateWithCenter(46.3, 7.6, 150);
    source->stopObservingSettings();
    auto* composer = new ElevationComposer(w.sampler.get(), 320, 64, 24);
    composer->setAirspacesSource(source);
    composer->setSize(640, 128);
    composer->setAltitude(2000);
    int64_t drawn = 0;
    for (auto _ : state) {
        BaseAutoreleasePool round;
        auto* route = BaseObject::autorelease(new BaseArray());
        route->addObject(makeElevationWaypoint(BaseString::fromLiteral(""), kStartLongitude, kStartLatitude, 0, 4));
        route->addObject(makeElevationWaypoint(BaseString::fromLiteral(""), w.endLongitude, w.endLatitude, 0, 4));
        composer->setRoute(route);
        BaseImage* picture = composer->image();
        if (!picture) {
            state.SkipWithError("no picture");
            break;
        }
        drawn += picture->width();
    }
    benchmark::DoNotOptimize(drawn);
    // One refresh's CPU time as a share of 10 ms on one core.
    state.counters["period_s"] = 0.010;
    state.counters["load_1min"] = loadAverage();
    composer->stopObservingSettings();
    BaseObject::release(composer);
    BaseObject::release(source);
}

}  // namespace

BENCHMARK(Profile_Terrain)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Profile_Refresh)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
