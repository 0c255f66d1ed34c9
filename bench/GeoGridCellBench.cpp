// A cold render of one geo-grid cell: 300 navaid symbols drawn at 32 × 32
// points into a fresh 353 × 512 cell image, collection and finishing
// included (Project), against Cairo drawing the same symbol pictures at the
// same places into a surface of the same size (Reference).
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/testing/BuildFolders.h"
#include "qlx/draw/BaseImage.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int waypointCount = 300;
constexpr double scale = 20;
constexpr double latitude = 46;
// The navaid types and their pictures.
const int types[] = {10, 11, 12};
const char* const pictures[] = {"dme_o@2x.png", "ndb_o@2x.png", "vor_o@2x.png"};

struct Place {
    int kind;
    double latitude, longitude;
};

double cellSize() { return 512 / scale / 60; }

// Deterministic places inside the cell.
std::vector<Place> places()
{
    std::vector<Place> result;
    unsigned seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    for (int i = 0; i < waypointCount; ++i)
        result.push_back({i % 3, latitude + next() * cellSize(), 6 + next() * cellSize()});
    return result;
}

BaseRect pixelRect() { return {0, 0, 512 * std::cos((latitude + cellSize() / 2) * M_PI / 180), 512}; }

void RenderCell_Project(benchmark::State& state)
{
    BaseAutoreleasePool pool;
    BundledImages images;
    auto* sources = new FakeGeoGridSources();
    auto* grid = new GeoGridManager(sources);
    BaseArray* waypoints = BaseObject::autorelease(new BaseArray());
    for (const Place& place : places())
        waypoints->addObject(mapWaypoint(types[place.kind], place.latitude, place.longitude, 5));
    sources->setWaypoints(waypoints);
    const BaseRect pixel = pixelRect();
    for (auto _ : state) {
        BaseAutoreleasePool iteration;
        GeoGridCell* cell = grid->createCell(BaseString::stringWithCString("cell"));
        cell->setScale(scale);
        cell->setGeoRect({6, latitude, cellSize(), cellSize()});
        cell->setPixelRect(pixel.x, pixel.y, pixel.width, pixel.height);
        cell->render(nullptr);
        if (!cell->image())
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(cell->image());
        cell->cancel();
        BaseObject::release(cell);
    }
    state.SetItemsProcessed(state.iterations() * waypointCount);
    grid->clearAll();
    waitForRenders(grid);
    BaseObject::release(grid);
    BaseObject::release(sources);
}

void RenderCell_Reference(benchmark::State& state)
{
    std::vector<cairo_surface_t*> symbols;
    for (const char* picture : pictures)
        symbols.push_back(cairo_image_surface_create_from_png((BuildFolders::resources() + "/" + picture).c_str()));
    const std::vector<Place> all = places();
    const BaseRect pixel = pixelRect();
    const int width = static_cast<int>(std::ceil(pixel.width)), height = static_cast<int>(std::ceil(pixel.height));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        for (const Place& place : all) {
            cairo_surface_t* symbol = symbols[place.kind];
            const double x = (place.longitude - 6) / cellSize() * pixel.width;
            const double y = height - (place.latitude - latitude) / cellSize() * pixel.height;
            cairo_save(cr);
            cairo_translate(cr, x - 16, y - 16);
            cairo_scale(cr, 32.0 / cairo_image_surface_get_width(symbol), 32.0 / cairo_image_surface_get_height(symbol));
            cairo_set_source_surface(cr, symbol, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
    state.SetItemsProcessed(state.iterations() * waypointCount);
    for (cairo_surface_t* symbol : symbols)
        cairo_surface_destroy(symbol);
}

}  // namespace

BENCHMARK(RenderCell_Project)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderCell_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
