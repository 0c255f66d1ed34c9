// The demo region's airspaces drawn into the nine 512-point cells that cover
// a tablet screen's view square (Project: the grid's airspace drawer, paths
// built from the stored records, styles of design 0), against Cairo drawing
// the same outlines with the same bands and lines directly (Reference).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/maprender/DemoAirspacesTestSupport.h"
#include "pelindor/maprender/AirspacesManagerGeoGrid.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr double kScale = 20;  // points per minute of arc
constexpr int kCell = 512, kColumns = 3, kRows = 3;
constexpr double kWest = SyntheticAirspaces::kRegion.west + 0.05, kSouth = SyntheticAirspaces::kRegion.south;

double cellHeight() { return kCell / kScale / 60; }
double cellWidth() { return cellHeight() / std::cos((kSouth + 1.5 * cellHeight()) * M_PI / 180); }
BaseRect cellRect(int column, int row)
{
    return {kWest + column * cellWidth(), kSouth + row * cellHeight(), cellWidth(), cellHeight()};
}

struct Zone {
    int zoneClass;
    std::vector<ZoneDrawingRecord> records;
    BaseRect box;
};

// The region's zones as records, and the items the drawer reads them from.
struct Region {
    Region()
    {
        BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(0, BaseString::stringWithCString("airspaces"));
        items = BaseObject::retain(demoRegionAirspaces());
        for (BaseArray::ConstIterator it(items); it; it.next()) {
            auto* item = static_cast<BaseDictionary*>(it.object());
            Zone zone;
            zone.zoneClass = item->intForCStringKey("zone_class", 0);
            zone.records = *ZoneDrawingRecords::fromOutlineText(item->stringForCStringKey("zone_polygon", nullptr));
            zone.box = GeoGridCell::widenedItemBox(item, "zone_min_lon", "zone_min_lat", "zone_max_lon", "zone_max_lat", 0, 0);
            zones.push_back(zone);
        }
    }
    ~Region() { BaseObject::release(items); }
    // The items whose box meets the cell, as the cell collects them.
    BaseArray* itemsIn(const BaseRect& cell) const
    {
        auto* taken = BaseObject::autorelease(new BaseArray());
        for (std::size_t i = 0; i < zones.size(); ++i)
            if (rectIntersectsRect(zones[i].box, cell))
                taken->addObject(items->objectAtIndex(static_cast<uint32_t>(i)));
        return taken;
    }
    BaseArray* items;
    std::vector<Zone> zones;
};

void Airspaces_Project(benchmark::State& state)
{
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    Region region;
    auto* cache = new AirspacesCache(true, true, 0);
    auto* drawer = new AirspacesManagerGeoGrid(cache);
    auto* sources = new FakeGeoGridSources();
    auto* grid = new GeoGridManager(sources, drawer);
    std::vector<GeoGridCell*> cells;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            GeoGridCell* cell = grid->createCell(BaseString::stringWithCString("cell"));
            cell->setScale(kScale);
            cell->setGeoRect(cellRect(column, row));
            cell->setPixelRect(0, 0, kCell, kCell);
            cell->setAirspaces(region.itemsIn(cellRect(column, row)));
            cells.push_back(cell);
        }
    for (auto _ : state) {
        for (GeoGridCell* cell : cells) {
            BaseAutoreleasePool iteration;
            auto* image = BaseObject::autorelease(new BaseImage());
            if (!image->createContext(kCell, kCell))
                state.SkipWithError("no image");
            drawer->drawInCell(cell, image->context(), nullptr);
            benchmark::DoNotOptimize(image->pixels(nullptr, nullptr, nullptr, nullptr));
        }
    }
    for (GeoGridCell* cell : cells)
        BaseObject::release(cell);
    grid->clearAll();
    waitForRenders(grid);
    drawer->stopObservingSettings();
    cache->stopObservingSettings();
    for (BaseObject* object : std::initializer_list<BaseObject*> {grid, sources, drawer, cache})
        BaseObject::release(object);
}

// Design 0's pens of the demo's classes: band colour and alpha, line colour
// and dashes.
struct Pen {
    double r, g, b, bandAlpha;
    bool dashed;
};

Pen penFor(int zoneClass)
{
    switch (zoneClass) {
    case 1: case 2: case 16: case 17: case 18: return {1, 0, 0, 0.35, false};
    case 5: case 6: return {0, 0, 1, 0, false};
    case 7: case 21: return {1, 0.5, 0, 0.35, false};
    case 19: return {0.5, 0.5, 1, 0.35, false};
    case 20: return {0, 0, 1, 0.35, true};
    case 22: return {0.5, 0.5, 0.5, 0.35, false};
    case 23: case 24: return {0.6, 0.25, 0.6, 0.35, false};
    case 25: return {0.6, 0.4, 0, 0.35, false};
    case 26: return {0.4, 0.6, 0.8, 0.35, false};
    case 27: return {0.25, 0.5, 0, 0.35, false};
    case 28: return {1, 1, 0, 0.35, false};
    default: return {0, 0, 1, 0.35, false};
    }
}

void tracePath(cairo_t* cr, const Zone& zone, const BaseRect& cell)
{
    auto x = [&](double lon) { return (lon - cell.x) / cell.width * kCell; };
    auto y = [&](double lat) { return kCell - (lat - cell.y) / cell.height * kCell; };
    const double perMetre = kScale / 1852;
    cairo_new_path(cr);
    for (const ZoneDrawingRecord& record : zone.records) {
        const double px = x(record.longitude), py = y(record.latitude);
        switch (record.type) {
        case ZoneDrawingRecord::LineTo: cairo_line_to(cr, px, py); break;
        case ZoneDrawingRecord::MoveTo: cairo_move_to(cr, px, py); break;
        case ZoneDrawingRecord::Arc: {
            // Bearings clockwise from north, in a y-down surface.
            const double a0 = (record.startBearing - 90) * M_PI / 180, a1 = (record.endBearing - 90) * M_PI / 180;
            if (record.clockwise)
                cairo_arc(cr, px, py, record.radius * perMetre, a0, a1);
            else
                cairo_arc_negative(cr, px, py, record.radius * perMetre, a0, a1);
            break;
        }
        case ZoneDrawingRecord::Circle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, px, py, record.radius * perMetre, 0, 2 * M_PI);
            break;
        }
    }
    cairo_close_path(cr);
}

void Airspaces_Reference(benchmark::State& state)
{
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    Region region;
    const double dashes[] = {10, 3};
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const BaseRect cell = cellRect(column, row);
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell, kCell);
                cairo_t* cr = cairo_create(surface);
                for (const Zone& zone : region.zones) {
                    if (!rectIntersectsRect(zone.box, cell))
                        continue;
                    const Pen pen = penFor(zone.zoneClass);
                    tracePath(cr, zone, cell);
                    double x0, y0, x1, y1;
                    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
                    if (x1 < -10 || y1 < -10 || x0 > kCell + 10 || y0 > kCell + 10)
                        continue;
                    // The band: half inside the outline, without antialiasing.
                    cairo_save(cr);
                    cairo_clip_preserve(cr);
                    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                    cairo_set_line_width(cr, 25);
                    cairo_set_source_rgba(cr, pen.r, pen.g, pen.b, pen.bandAlpha);
                    cairo_stroke_preserve(cr);
                    cairo_restore(cr);
                    cairo_save(cr);
                    cairo_set_line_width(cr, 2);
                    cairo_set_source_rgba(cr, pen.r, pen.g, pen.b, 1);
                    if (pen.dashed)
                        cairo_set_dash(cr, dashes, 2, 0);
                    cairo_stroke(cr);
                    cairo_restore(cr);
                }
                cairo_destroy(cr);
                cairo_surface_flush(surface);
                benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
                cairo_surface_destroy(surface);
            }
    }
}

}  // namespace

BENCHMARK(Airspaces_Project)->Unit(benchmark::kMillisecond);
BENCHMARK(Airspaces_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
