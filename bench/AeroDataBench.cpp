// Aeronautical data foundations: magnetic declinations per second (the
// sensors ask once every 1.25 s; the waypoint screens ask for whole lists),
// at a new position each time and at one repeated position (the cached
// position terms), and the Morton ranges of 10,000 random circles as the
// obstacle loader asks for them (factor 2, radii 1 to 100 km).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pelindor/aerodata/MagneticDeclinationManager.h"
#include "pelindor/aerodata/MortonCoord.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

BaseRef<MagneticDeclinationManager> model()
{
    BaseAutoreleasePool pool;
    const std::string path = NSBundle::mainBundle()->resourcePath()->text() + "/WMM.COF";
    return adoptRef(new MagneticDeclinationManager(BaseString::stringWithCString(path.c_str())));
}

void BM_DeclinationNewPositions(benchmark::State& state)
{
    BaseRef<MagneticDeclinationManager> manager = model();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> latitude(-80, 80), longitude(-180, 180);
    MagneticDeclinationManager::Field field;
    for (auto _ : state) {
        manager->computeField(longitude(random), latitude(random), 0, 2026.5f, &field);
        benchmark::DoNotOptimize(field.declination);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeclinationNewPositions);

void BM_DeclinationSamePosition(benchmark::State& state)
{
    BaseRef<MagneticDeclinationManager> manager = model();
    MagneticDeclinationManager::Field field;
    for (auto _ : state) {
        manager->computeField(6.6f, 46.5f, 0, 2026.5f, &field);
        benchmark::DoNotOptimize(field.declination);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeclinationSamePosition);

void BM_MortonRangesRandomCircles(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Circle {
        double longitude, latitude, radius;
    };
    std::vector<Circle> circles(10000);
    for (Circle& c : circles)
        c = {unit(random) * 360 - 180, unit(random) * 170 - 85, (1000 + unit(random) * 99000) / 6371000.0};
    size_t ranges = 0;
    for (auto _ : state) {
        for (const Circle& c : circles)
            ranges += MortonCoord::getMortonRangesForArea(c.longitude, c.latitude, c.radius, 2.0).size() / 2;
        benchmark::DoNotOptimize(ranges);
    }
    state.SetItemsProcessed(state.iterations() * circles.size());
    state.counters["ranges_per_circle"] =
        static_cast<double>(ranges) / static_cast<double>(state.iterations() * circles.size());
}
BENCHMARK(BM_MortonRangesRandomCircles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
