// One tap on the moving map: the hit test over the map's 10,000 cached
// waypoints (the dictionaries the waypoint cache hands over) and a 20-point
// route, against GEOS doing the same search: the same positions projected
// to the overlay's points, an STRtree built of them (the cached list changes
// at every update, so the build counts), queried with the 25-point square
// around the tap, the exact distance after it, nearest first. Both sides
// find the same points; they run in interleaved rounds.
#include <benchmark/benchmark.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <vector>

#include "InterleavedRounds.h"
#include "app/map/MapHitTester.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

constexpr int kWaypoints = 10000, kRoute = 20;
constexpr double kCentreLatitude = 43.6, kCentreLongitude = 1.4, kScale = 17.4;
constexpr double kRadius = MapHitTester::kHitRadius;
constexpr double kViewSide = 1500;

struct Position {
    double longitude, latitude;
};

// The map's centre mapping, as the view draws and picks.
CGPoint project(Position p)
{
    const double s = kScale * 60;
    return CGPointMake(kViewSide / 2 + std::cos(kCentreLatitude * M_PI / 180) * s * (p.longitude - kCentreLongitude),
                       kViewSide / 2 + s * (kCentreLatitude - p.latitude));
}

struct Fixture {
    std::vector<Position> cached, route;
    std::vector<CGPoint> taps;
    Ref<NSArray> cachedList, routeList;
    std::mutex lock;

    static Fixture& shared()
    {
        static Fixture& fixture = *new Fixture();
        return fixture;
    }

private:
    Fixture()
    {
        std::mt19937 random(59);
        // Spread over the view, so that a tap finds a few.
        const double halfSpan = kViewSide / 2 / (kScale * 60);
        std::uniform_real_distribution<double> latitude(kCentreLatitude - halfSpan, kCentreLatitude + halfSpan);
        std::uniform_real_distribution<double> longitude(
            kCentreLongitude - halfSpan / std::cos(kCentreLatitude * M_PI / 180),
            kCentreLongitude + halfSpan / std::cos(kCentreLatitude * M_PI / 180));
        const auto make = [&](std::vector<Position>& positions, int count, const char* prefix) {
            Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                positions.push_back({longitude(random), latitude(random)});
                Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(8);
                w->setObject(nsString(prefix + std::to_string(i)), nsString("waypoint_id"));
                w->setObject(NSNumber::numberWithDouble(positions.back().longitude), nsString("waypoint_longitude"));
                w->setObject(NSNumber::numberWithDouble(positions.back().latitude), nsString("waypoint_latitude"));
                w->setObject(NSNumber::numberWithLongLong(1 + i % 16), nsString("waypoint_type"));
                w->setObject(NSNumber::numberWithLongLong(10), nsString("weight"));
                w->setObject(nsString("Somewhere"), nsString("waypoint_name"));
                w->setObject(NSNumber::numberWithDouble(500), nsString("waypoint_elevation"));
                w->setObject(nsString(std::to_string(i)), nsString("id"));
                list->addObject(w);
            }
            return Ref<NSArray>(list);
        };
        cachedList = make(cached, kWaypoints, "W");
        routeList = make(route, kRoute, "R");
        std::uniform_real_distribution<double> across(0, kViewSide);
        for (int i = 0; i < 64; ++i)
            taps.push_back(CGPointMake(across(random), across(random)));
    }
};

MapHitTester::Scene scene(Fixture& f)
{
    MapHitTester::Scene scene;
    scene.pointForPosition = [](double longitude, double latitude) { return project({longitude, latitude}); };
    scene.positionForPoint = [](CGPoint, double& longitude, double& latitude) {
        longitude = kCentreLongitude;
        latitude = kCentreLatitude;
    };
    scene.scale = kScale;
    scene.cachedWaypoints = f.cachedList;
    scene.routePoints = f.routeList;
    scene.dbLock = &f.lock;
    scene.filteredMask = 0xffffffff;
    return scene;
}

// Every tap of the fixture once, as the map's hit test answers them: the
// number of points found.
std::size_t projectTaps(Fixture& f, const MapHitTester::Scene& s)
{
    std::size_t found = 0;
    for (const CGPoint& p : f.taps) {
        const MapHitTester::Tap result = MapHitTester::tapHitTest(s, p);
        found += result.results->count();
        benchmark::DoNotOptimize(result.results.get());
    }
    return found;
}

struct Hit {
    double distance;
    std::size_t index;
};

// The same taps through GEOS: a tree built of the projected points at each
// tap, queried with the square around it, the exact distance after it,
// nearest first.
std::size_t referenceTaps(Fixture& f, GEOSContextHandle_t geos)
{
    std::vector<Position> all = f.cached;
    all.insert(all.end(), f.route.begin(), f.route.end());
    std::vector<GEOSGeometry*> points(all.size());
    std::vector<std::size_t> indices(all.size());
    std::size_t found = 0;
    for (const CGPoint& p : f.taps) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const CGPoint at = project(all[i]);
            points[i] = GEOSGeom_createPointFromXY_r(geos, at.x, at.y);
            indices[i] = i;
            GEOSSTRtree_insert_r(geos, tree, points[i], &indices[i]);
        }
        GEOSGeometry* around = GEOSGeom_createRectangle_r(geos, p.x - kRadius, p.y - kRadius, p.x + kRadius, p.y + kRadius);
        GEOSGeometry* tapPoint = GEOSGeom_createPointFromXY_r(geos, p.x, p.y);
        struct Query {
            GEOSContextHandle_t geos;
            GEOSGeometry* tap;
            const std::vector<GEOSGeometry*>* points;
            std::vector<Hit> hits;
        } query {geos, tapPoint, &points, {}};
        GEOSSTRtree_query_r(
            geos, tree, around,
            [](void* item, void* data) {
                auto* q = static_cast<Query*>(data);
                const std::size_t index = *static_cast<std::size_t*>(item);
                double distance = 0;
                if (GEOSDistance_r(q->geos, q->tap, (*q->points)[index], &distance) && distance < kRadius)
                    q->hits.push_back({distance, index});
            },
            &query);
        std::sort(query.hits.begin(), query.hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
        found += query.hits.size();
        benchmark::DoNotOptimize(query.hits.data());
        GEOSGeom_destroy_r(geos, around);
        GEOSGeom_destroy_r(geos, tapPoint);
        GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry* point : points)
            GEOSGeom_destroy_r(geos, point);
    }
    return found;
}

constexpr int kPasses = 5;

// Both sides in interleaved rounds, each pass every tap once: at most the
// reference's time. A side that finds other points than the other fails the row.
void MapTap(benchmark::State& state)
{
    Fixture& f = Fixture::shared();
    const MapHitTester::Scene s = scene(f);
    GEOSContextHandle_t geos = GEOS_init_r();
    std::size_t projectFound = 0, referenceFound = 0;
    const auto project = [&] {
        return rounds::timePasses(
            [&] {
                projectFound = projectTaps(f, s);
                return projectFound > 0;
            },
            kPasses);
    };
    const auto reference = [&] {
        return rounds::timePasses(
            [&] {
                referenceFound = referenceTaps(f, geos);
                return referenceFound == projectFound;
            },
            kPasses);
    };
    rounds::run(state, project, reference, "the two sides found different points", {1.0});
    state.counters["found_per_tap"] = static_cast<double>(projectFound) / static_cast<double>(f.taps.size());
    GEOS_finish_r(geos);
}

}  // namespace

BENCHMARK(MapTap)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
