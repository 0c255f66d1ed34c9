// One frame of the tablet's moving map (768 × 1024 points): the map view over
// a map package of 36 raster tiles, with the geo-grid's cells of 900
// waypoints already rendered. Each iteration is a position update that moves
// the map a little, then the whole layer tree composited into the frame, as
// the screen shows it. Tiles and cells are made once, before the timing, so
// what is measured is the reuse of cached contents and the recomposition of
// what moved. "period_s" prints the CPU time of one frame as a share of a
// 60 Hz frame on one core (budget: 50 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/map/GPSView.h"
#include "app/map/GeoGridManagerCocoa.h"
#include "app/map/GeoGridOverlay.h"
#include "app/map/MapManager.h"
#include "app/map/MapTile.h"
#include "app/map/MapTileLoader.h"
#include "app/sensors/SensorsManager.h"
#include "bench/PngBytes.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGraphics.h"
#include "qlx/core/BaseNumber.h"
#include "tools/map_package/HpkWriter.h"

namespace {

constexpr double kCentreLatitude = 46.25, kCentreLongitude = 8.25, kScale = 25;
// Tiles of level 4 (a quarter degree) over 1.5 degrees either way of the centre.
constexpr double kTileSpan = 0.25, kWest = 7.5, kSouth = 45.5;
constexpr int kTilesPerSide = 6;
constexpr int kWaypointCount = 900;

// A shaded relief, different for each tile: PNG bytes of 512 × 512.
std::string tilePng(int column, int row)
{
    constexpr int edge = 512;
    std::vector<uint8_t> pixels(std::size_t(edge) * edge * 3);
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x) {
            uint8_t* p = &pixels[(std::size_t(y) * edge + x) * 3];
            const auto shade = static_cast<uint8_t>(
                150 + 80 * std::sin((x + y + 37 * column) / 40.0) * std::cos((x - y + 53 * row) / 70.0));
            p[0] = shade;
            p[1] = static_cast<uint8_t>(shade * 0.8 + 30);
            p[2] = 90;
        }
    return pngOfRgbRows(pixels, edge);
}

// The package's tiles are keyed as the map manager asks for them:
// "/<lon>/<lat>/<level>_<lon>_<lat>.png" of the tile's south-west corner.
bool writePackage(const std::string& path)
{
    HpkWriter writer;
    BaseDictionary* header = writer.header();
    header->setDoubleForCStringKey(kWest, "leftLon", 1);
    header->setDoubleForCStringKey(kSouth, "bottomLat", 1);
    header->setDoubleForCStringKey(kWest + kTilesPerSide * kTileSpan, "rightLon", 1);
    header->setDoubleForCStringKey(kSouth + kTilesPerSide * kTileSpan, "topLat", 1);
    header->setCStringForCStringKey("Bench relief", "human_readable_name");
    header->setCStringForCStringKey("bench.map", "package_unique_id");
    auto* levels = new (0) BaseArray();
    levels->addObject(new (0) BaseNumber(4));
    header->setObjectForCStringKey(levels, "lods");
    for (int column = 0; column < kTilesPerSide; ++column)
        for (int row = 0; row < kTilesPerSide; ++row) {
            const double longitude = kWest + column * kTileSpan, latitude = kSouth + row * kTileSpan;
            char key[96];
            std::snprintf(key, sizeof key, "/%d/%d/4_%.4f_%.4f.png", int(std::floor(longitude)),
                          int(std::floor(latitude)), longitude, latitude);
            if (!writer.addFile(key, tilePng(column, row)))
                return false;
        }
    return writer.write(path, HpkWriter::IndexMode::binary);
}

// Deterministic navaids and aerodromes over the package's area.
BaseArray* waypoints()
{
    auto* all = new (0) BaseArray();
    unsigned seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    const int types[] = {1, 10, 11, 12};
    for (int i = 0; i < kWaypointCount; ++i)
        all->addObject(mapWaypoint(types[i % 4], kSouth + next() * kTilesPerSide * kTileSpan,
                                   kWest + next() * kTilesPerSide * kTileSpan, 3));
    return all;
}

void fly(SensorsManager* manager, double latitude, double longitude)
{
    manager->updateState([&](SensorsState& s) {
        s.latitude = latitude;
        s.longitude = longitude;
        s.horizontalAccuracy = s.verticalAccuracy = 8;
        s.isLocationValid = true;
        s.course = s.lastCourse = 30;
        s.speed = s.lastSpeed = 55;
        s.altitude = s.lastAltitude = 1500;
    });
}

// Every tile job done and every picture handed to its layer, including the
// jobs that what ran on the main run loop queued meanwhile.
void drain()
{
    bool ran = true;
    while (ran) {
        MapTile::tilesOperationQueue()->waitUntilAllOperationsAreFinished();
        ran = false;
        while (NSRunLoop::mainRunLoop()->runOnce())
            ran = true;
    }
}

// The sublayers that show a picture: tiles of the terrain layer, cells of the overlay layer.
std::size_t shown(CALayer* layer)
{
    return std::size_t(std::count_if(layer->sublayers().begin(), layer->sublayers().end(),
                                      [](const Ref<CALayer>& sublayer) { return sublayer->contents() != nullptr; }));
}

// A device home of its own for the run, on the tablet.
struct Environment {
    Environment()
    {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/MapPackages");
        DeviceHome::setPath(home);
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    }
    ~Environment()
    {
        DeviceHome::setPath("");
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    std::string home = (std::filesystem::temp_directory_path() / "pelindor-map-frame-bench").string();
};

void MapFrame(benchmark::State& state)
{
    Environment environment;
    BaseAutoreleasePool pool;
    BundledImages images;  // the cells draw the bundle's symbols
    if (!writePackage(environment.home + "/MapPackages/relief.hpk")) {
        state.SkipWithError("the map package was not written");
        return;
    }
    MapTileLoader::install();
    Ref<NSMutableArray> enabled = NSMutableArray::arrayWithCapacity(1);
    enabled->addObject(NSString::stringWithUTF8String("Bench relief"));
    NSUserDefaults::standardUserDefaults()->setObject(enabled, NSString::stringWithUTF8String("maps_enabled"));
    MapManager::Folders folders {environment.home + "/map", environment.home + "/addon_maps",
                                 environment.home + "/MapPackages"};
    MapManager maps(folders);
    maps.scanForAddonMaps();
    drain();

    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    auto* sources = new FakeGeoGridSources();
    sources->setWaypoints(waypoints());
    // Loaded and empty: a list left unset reads as a cache still loading.
    sources->setAirspaces(new (0) BaseArray());
    sources->setObstacles(new (0) BaseArray());
    sources->setStations(new (0) BaseArray());
    sources->setLabelRasters(new (0) BaseArray());
    auto* drawer = new BoxAirspacesDrawer(sources);
    {
        Ref<GPSView> map = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), sensors.get(), &maps);
        map->layoutSubviews();
        auto* grid = new GeoGridOverlay(Ref<CALayer>(map->overlayLayer()), 1, sources, drawer);
        maps.setOverlayGrid(grid);
        map->setCurrentScale(kScale);
        fly(sensors.get(), kCentreLatitude, kCentreLongitude);
        map->updateDisplay(nullptr);
        drain();
        waitForRenders(grid->grid());
        drain();
        // Skipped, the loop below runs no iteration and the set-up is undone as usual.
        if (shown(map->terrainLayer()) == 0 || shown(map->overlayLayer()) == 0)
            state.SkipWithError("no tile or no cell shows");
        CGContextRef frame = UIGraphicsCreateTopDownContext({768, 1024}, 1);
        LayerCompositor::renderContents(map->layer(), frame);

        // Back and forth within a few hundred metres, as a slow flight's
        // position updates move the map: the same tiles and cells stay.
        long step = 0;
        for (auto _ : state) {
            const double offset = 0.0004 * double(std::labs((step++ % 16) - 8));
            fly(sensors.get(), kCentreLatitude + offset, kCentreLongitude + offset);
            map->updateDisplay(nullptr);
            while (NSRunLoop::mainRunLoop()->runOnce()) {
            }
            LayerCompositor::renderContents(map->layer(), frame);
        }
        state.counters["period_s"] = 1.0 / 60;
        CGContextRelease(frame);
        maps.setOverlayGrid(nullptr);
        delete grid;
        maps._flushCachedTiles();
        drain();
    }
    // The map manager does not wait for its tile jobs as it goes.
    drain();
    BaseObject::release(drawer);
    BaseObject::release(sources);
}

}  // namespace

BENCHMARK(MapFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
