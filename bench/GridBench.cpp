// Grid conversions per second, each grid both ways, over points spread at
// random across the grid's own area (reverse: the grid values of those points).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "pelindor/aerodata/GridConversions.h"

namespace {

struct Area {
    double south, north, west, east;
};

struct GridValue {
    double a, b;
    char letter;
    int zone;
    std::string text;
};

std::vector<std::pair<double, double>> pointsIn(const Area& area)
{
    std::mt19937 random(19);
    std::uniform_real_distribution<double> latitude(area.south, area.north), longitude(area.west, area.east);
    std::vector<std::pair<double, double>> points(1024);
    for (auto& p : points)
        p = {latitude(random), longitude(random)};
    return points;
}

// One grid: its area, the forward conversion into a grid value and the reverse from it.
struct Grid {
    const char* name;
    Area area;
    void (*forward)(double latitude, double longitude, GridValue& value);
    void (*reverse)(const GridValue& value, double& latitude, double& longitude);
};

const Grid kGrids[] = {
    {"UTM", {-80, 84, -180, 180},
        [](double lat, double lon, GridValue& v) {
            GridConversions::utmFromLatLon(lat, lon, true, v.zone, v.letter, v.a, v.b);
        },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromUtm(v.zone, v.letter, v.a, v.b, lat, lon, nullptr);
        }},
    {"UPS", {84, 90, -180, 180},
        [](double lat, double lon, GridValue& v) { GridConversions::upsFromLatLon(lat, lon, v.letter, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromUps(v.letter, v.a, v.b, lat, lon, nullptr);
        }},
    {"MGRS1", {-80, 84, -180, 180},
        [](double lat, double lon, GridValue& v) { v.text = GridConversions::mgrsFromLatLon(lat, lon, 5); },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromMgrs(v.text, 5, lat, lon, nullptr);
        }},
    {"Irish", {51.3, 55.5, -10.7, -5},
        [](double lat, double lon, GridValue& v) { GridConversions::irishFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromIrish(v.a, v.b, lat, lon, nullptr);
        }},
    {"NZMG", {-47.5, -34, 166, 179},
        [](double lat, double lon, GridValue& v) { GridConversions::nzmgFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromNzmg(v.a, v.b, lat, lon, nullptr);
        }},
    {"NZTM", {-47.5, -34, 166, 179},
        [](double lat, double lon, GridValue& v) { GridConversions::nztmFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) { GridConversions::latLonFromNztm(v.a, v.b, lat, lon); }},
    {"CH1903", {45.5, 48, 5.5, 11},
        [](double lat, double lon, GridValue& v) { GridConversions::swissFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) { GridConversions::latLonFromSwiss(v.a, v.b, lat, lon); }},
    {"British", {49.9, 61, -8, 2},
        [](double lat, double lon, GridValue& v) { GridConversions::britishFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) {
            GridConversions::latLonFromBritish(v.a, v.b, lat, lon, nullptr);
        }},
    {"RT90", {55, 69.5, 10.5, 24.5},
        [](double lat, double lon, GridValue& v) { GridConversions::rt90FromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) { GridConversions::latLonFromRt90(v.a, v.b, lat, lon); }},
    {"SWEREF99TM", {55, 69.5, 10.5, 24.5},
        [](double lat, double lon, GridValue& v) { GridConversions::swerefFromLatLon(lat, lon, v.a, v.b); },
        [](const GridValue& v, double& lat, double& lon) { GridConversions::latLonFromSweref(v.a, v.b, lat, lon); }},
};

void forward(benchmark::State& state, const Grid& grid)
{
    const auto points = pointsIn(grid.area);
    GridValue value {};
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = points[i++ % points.size()];
        grid.forward(p.first, p.second, value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

void reverse(benchmark::State& state, const Grid& grid)
{
    std::vector<GridValue> values;
    for (const auto& p : pointsIn(grid.area)) {
        values.emplace_back();
        grid.forward(p.first, p.second, values.back());
    }
    double latitude = 0, longitude = 0;
    size_t i = 0;
    for (auto _ : state) {
        grid.reverse(values[i++ % values.size()], latitude, longitude);
        benchmark::DoNotOptimize(latitude);
        benchmark::DoNotOptimize(longitude);
    }
    state.SetItemsProcessed(state.iterations());
}

const bool kRegistered = [] {
    for (const Grid& grid : kGrids) {
        benchmark::RegisterBenchmark((std::string("Forward/") + grid.name).c_str(), forward, grid);
        benchmark::RegisterBenchmark((std::string("Reverse/") + grid.name).c_str(), reverse, grid);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
