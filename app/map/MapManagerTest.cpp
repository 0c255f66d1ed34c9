#include "app/map/MapManager.h"

#include "app/map/MapManagerTestSupport.h"
#include "app/map/MapSourceTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIDevice.h"
#include "qlx/core/BaseAutoreleasePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr Rgba kRed {255, 0, 0, 255};

void setStrings(const char* key, const std::vector<std::string>& values)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(values.size());
    for (const std::string& value : values)
        array->addObject(nsString(value));
    NSUserDefaults::standardUserDefaults()->setObject(array, nsString(key));
}

std::vector<std::string> strings(const char* key)
{
    std::vector<std::string> values;
    auto* array = dynamic_cast<NSArray*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
    for (std::size_t i = 0; array && i < array->count(); ++i)
        values.push_back(static_cast<NSString*>(array->objectAtIndex(i).get())->text());
    return values;
}

void post(const char* name, const char* key, const std::string& value)
{
    Ref<NSMutableDictionary> info = NSMutableDictionary::dictionaryWithCapacity(1);
    info->setObject(nsString(value), nsString(key));
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(name), nullptr, info);
}

void drainMainLoop()
{
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
}

class MapManagerTest : public ::testing::Test {
protected:
    MapManagerTest() { UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet()); }
    ~MapManagerTest() override
    {
        drainMainLoop();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    MapManager::Folders folders() const
    {
        return {root_.path() + "/map", root_.path() + "/addon_maps", root_.path() + "/MapPackages"};
    }
    // A folder source holding one red tile of code 16.
    std::string addOnFolder(const std::string& name)
    {
        const std::string path = folders().addOnMaps + "/" + name;
        std::filesystem::create_directories(path + "/8/46");
        std::ofstream(path + "/8/46/16_8.0000_46.0000.png", std::ios::binary) << solidPng(kRed);
        return path;
    }
    std::string package(const std::string& file, const char* name, std::vector<int> lods = {8, 32})
    {
        std::filesystem::create_directories(folders().packages);
        const std::string path = folders().packages + "/" + file;
        TestMapPackageWriter().write(path, mapPackageHeader(5, 45, 10, 47, lods, name),
                                     {{"/8/46/16_8.0000_46.0000.png", solidPng(kRed)}}, TestPackageIndex::binary);
        return path;
    }
    static std::vector<std::string> listed(MapManager& manager, bool activeOnly = false)
    {
        std::vector<std::string> names;
        for (const auto& source : manager.mapSources().sources())
            if (!activeOnly || source->isActive())
                names.push_back(source->sourceName() + "@" +
                                std::filesystem::path(source->sourcePath()).filename().string());
        return names;
    }
    static std::vector<int> codes(const MapManager& manager)
    {
        std::vector<int> values;
        for (const MapLevelTable::Level& level : manager.levels().levels())
            values.push_back(level.code);
        return values;
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    TemporaryFolder root_ {"map-manager"};
    RecordingTileServices tiles_;
};

TEST_F(MapManagerTest, ScanListsSourcesInTheSavedOrderAndActivatesTheSavedOnes)
{
    addOnFolder("Relief");
    addOnFolder("Roads");
    std::filesystem::create_directories(folders().builtinMaps + "/4");
    package("a.hpk", "Alps");
    package("b.hpk", "Alps"); // the same name: the one met last stays
    package(".hidden.hpk", "Hidden");
    std::filesystem::create_directories(folders().addOnMaps + "/../MapPackages/notes");
    setStrings("maps_sort_order", {"Roads", "Gone", "Alps"});
    setStrings("maps_enabled", {"Alps", "map"});

    MapManager manager(folders());
    manager.scanForAddonMaps();
    drainMainLoop();

    const std::vector<std::string> expected = {"Roads@Roads", "Alps@b.hpk", "Relief@Relief", "map@map"};
    EXPECT_EQ(listed(manager), expected);
    EXPECT_EQ(listed(manager, true), (std::vector<std::string> {"Alps@b.hpk", "map@map"}));
    EXPECT_EQ(manager.activeMapsCount(), 2);
    // The package's 8 and 32 with the folder's 4, 16 and 64.
    EXPECT_EQ(codes(manager), (std::vector<int> {4, 8, 16, 32, 64}));
}

TEST_F(MapManagerTest, LevelsComeFromTheActiveSourcesOrTheDefaults)
{
    std::filesystem::create_directories(folders().builtinMaps + "/4");
    package("a.hpk", "Fine", {-1, 0, 1, 3, 8192});
    struct Case {
        std::vector<std::string> enabled;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {{}, {4, 8, 16, 32, 64}},
        {{"map"}, {4, 16, 64}},
        // 3 is no level code and is left out.
        {{"Fine"}, {-1, 0, 1, 8192}},
    };
    for (const Case& c : cases) {
        setStrings("maps_enabled", c.enabled);
        MapManager manager(folders());
        manager.scanForAddonMaps();
        drainMainLoop();
        EXPECT_EQ(codes(manager), c.codes) << ::testing::PrintToString(c.enabled);
    }
}

TEST_F(MapManagerTest, OnlyTheFirstHundredEnabledNamesCountAndTheStoredListShrinks)
{
    std::vector<std::string> enabled;
    for (int i = 0; i < 120; ++i)
        enabled.push_back("map" + std::to_string(1000 + i));
    setStrings("maps_enabled", enabled);
    addOnFolder("map1099");
    addOnFolder("map1100");

    MapManager manager(folders());
    manager.scanForAddonMaps();
    drainMainLoop();

    const std::vector<std::string> stored = strings("maps_enabled");
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored.back(), "map1099");
    EXPECT_EQ(listed(manager, true), (std::vector<std::string> {"map1099@map1099"}));
}

TEST_F(MapManagerTest, NotificationsAddAndRemovePackagesAndSaveTheOrder)
{
    addOnFolder("Relief");
    setStrings("maps_enabled", {"Relief"});
    MapManager manager(folders());
    manager.scanForAddonMaps();
    drainMainLoop();
    FakeMapView view;
    manager.drawMapInCurrentContext(&view, 8.2, 46.2, 20, 0, 0);
    ASSERT_FALSE(manager.placedTiles().empty());
    const int redraws = view.redraws;

    const std::string alps = package("alps.hpk", "Alps");
    post("MAP_MANAGER_NEW_MAP_AVAILABLE", "path", alps);
    EXPECT_EQ(listed(manager), (std::vector<std::string> {"Alps@alps.hpk", "Relief@Relief"}));
    EXPECT_EQ(strings("maps_sort_order"), (std::vector<std::string> {"Alps", "Relief"}));
    EXPECT_EQ(strings("maps_enabled"), (std::vector<std::string> {"Alps", "Relief"}));
    EXPECT_EQ(codes(manager), (std::vector<int> {4, 8, 16, 32, 64}));
    // The tiles went and the map redraws.
    EXPECT_TRUE(manager.placedTiles().empty());
    EXPECT_EQ(manager.zoomMode(), -1);
    EXPECT_GT(view.redraws, redraws);

    // The same name again: the listed one is taken, not a second one.
    manager.mapSources().setSourceActive(0, false);
    post("MAP_MANAGER_NEW_MAP_AVAILABLE", "path", package("copy.hpk", "Alps"));
    EXPECT_EQ(listed(manager, true), (std::vector<std::string> {"Alps@alps.hpk", "Relief@Relief"}));

    // No path, or a path without a map: nothing changes.
    post("MAP_MANAGER_NEW_MAP_AVAILABLE", "other", alps);
    post("MAP_MANAGER_NEW_MAP_AVAILABLE", "path", root_.path() + "/missing.hpk");
    EXPECT_EQ(listed(manager).size(), 2u);

    post("BUNDLE_WILL_REMOVE_RESOURCES", "resource-key", "alps.h");
    EXPECT_EQ(listed(manager), (std::vector<std::string> {"Relief@Relief"}));
    EXPECT_EQ(strings("maps_sort_order"), (std::vector<std::string> {"Relief"}));
    EXPECT_EQ(codes(manager), (std::vector<int> {4, 16, 64}));
}

TEST_F(MapManagerTest, AReloadRequestScansTheFoldersAgain)
{
    MapManager manager(folders());
    manager.scanForAddonMaps();
    drainMainLoop();
    EXPECT_TRUE(listed(manager).empty());

    addOnFolder("Relief");
    setStrings("maps_enabled", {"Relief"});
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString("MAP_MANAGER_RELOAD_MAPS"), nullptr, nullptr);
    drainMainLoop();
    EXPECT_EQ(listed(manager, true), (std::vector<std::string> {"Relief@Relief"}));
    EXPECT_EQ(codes(manager), (std::vector<int> {4, 16, 64}));
}

// The tile queue keeps composing tiles while maps come and go, and a map
// registered from a worker waits for the main thread's redraw with no lock
// held.
TEST_F(MapManagerTest, MapsComeAndGoWhileTilesAreComposed)
{
    addOnFolder("Relief");
    setStrings("maps_enabled", {"Relief"});
    const std::string alps = package("alps.hpk", "Alps");
    MapManager manager(folders());
    manager.scanForAddonMaps();
    drainMainLoop();
    FakeMapView view;
    manager.drawMapInCurrentContext(&view, 8.2, 46.2, 20, 0, 0);

    std::atomic<bool> stop {false};
    std::atomic<int> composed {0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([&] {
            BaseAutoreleasePool pool;
            while (!stop.load()) {
                Ref<UIImage> tile = manager.loadImageFromSource("16_8.0000_46.0000");
                composed += PicturePixels(tile).at(256, 256) == kRed ? 1 : 0;
            }
        });
    for (int round = 0; round < 5; ++round) {
        post("MAP_MANAGER_NEW_MAP_AVAILABLE", "path", alps);
        manager.drawMapInCurrentContext(&view, 8.2, 46.2, 20, 0, 0);
        post("BUNDLE_WILL_REMOVE_RESOURCES", "resource-key", "alps.hpk");
    }
    std::atomic<bool> registered {false};
    std::thread installer([&] {
        BaseAutoreleasePool pool;
        manager.registerNewMap(alps);
        registered = true;
    });
    while (!registered.load())
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
    installer.join();
    while (composed.load() == 0)
        std::this_thread::yield();
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(listed(manager, true), (std::vector<std::string> {"Alps@alps.hpk", "Relief@Relief"}));
    EXPECT_GT(composed.load(), 0);
}

TEST_F(MapManagerTest, TilesCoverTheVisibleAreaAtTheLevelOfTheScale)
{
    MapManager manager(folders());
    FakeMapView view;
    RecordingGrid grid;
    manager.setOverlayGrid(&grid);
    // Default levels on a scale-1 tablet: level 4 (0.25 degree) from 22.76.
    manager.drawMapInCurrentContext(&view, 8.3, 46.1, 25, 3048, 30);
    EXPECT_EQ(manager.zoomMode(), 4);
    // The new level drops the cells before the grid lays them out again, so
    // that the area laid out stays; then the new rectangle.
    const std::vector<std::string> gridCalls = {"reset", "clear", "reset", "altitude 9993", "area 384 512 if moved",
                                                "rotate 30"};
    EXPECT_EQ(grid.calls, gridCalls);

    // 768 x 1024 points at 25 per arc-minute: 0.740 by 0.683 degree around
    // the centre, so four columns from 7.75 and three rows from 45.75.
    const auto placed = manager.placedTiles();
    ASSERT_EQ(placed.size(), 12u);
    EXPECT_TRUE(placed.count("4_7.7500_45.7500"));
    EXPECT_TRUE(placed.count("4_8.5000_46.2500"));
    const double P = 25 * 60, cosLat = std::cos(46.1 * M_PI / 180);
    for (const auto& started : tiles_.started) {
        EXPECT_TRUE(started.inBackground);
        const CGRect expected = CGRectIntegral(CGRectMake(384 + P * cosLat * (started.request.longitude - 8.3),
                                                          512 + P * (46.1 - started.request.latitude - 0.25),
                                                          P * cosLat * 0.25, P * 0.25));
        EXPECT_EQ(started.rect, expected) << started.request.key;
        EXPECT_EQ(placed.at(started.request.key)->layer()->frame(), expected);
        EXPECT_EQ(placed.at(started.request.key)->layer()->superlayer(), view.terrain.get());
    }

    // A small pan moves the same tiles; a new column comes in, one goes.
    const Ref<MapManagerTile> kept = placed.at("4_8.0000_46.0000");
    tiles_.started.clear();
    manager.drawMapInCurrentContext(&view, 8.45, 46.1, 25, 3048, 30);
    EXPECT_EQ(manager.placedTiles().at("4_8.0000_46.0000"), kept);
    EXPECT_EQ(kept->layer()->frame().origin.x, std::floor(384 + P * cosLat * (8.0 - 8.45)));
    EXPECT_EQ(tiles_.started.size(), 3u);
    EXPECT_FALSE(manager.placedTiles().count("4_7.7500_45.7500"));
    EXPECT_EQ(nullptr, [&]() -> CALayer* {
        for (const auto& layer : view.terrain->sublayers())
            if (layer->frame().origin.x < -P * cosLat * 0.25)
                return layer.get();
        return nullptr;
    }());

    // Below the threshold the next coarser level: every tile is new.
    manager.drawMapInCurrentContext(&view, 8.45, 46.1, 22, 3048, 30);
    EXPECT_EQ(manager.zoomMode(), 8);
    for (const auto& [key, tile] : manager.placedTiles())
        EXPECT_EQ(key.rfind("8_", 0), 0u) << key;

    // While the user pans the grid stays; the tiles still follow.
    view.panning = true;
    grid.calls.clear();
    manager.drawMapInCurrentContext(&view, 8.5, 46.1, 22, 3048, 30);
    EXPECT_TRUE(grid.calls.empty());
}

TEST_F(MapManagerTest, TileKeysWrapAtTheAntimeridianAndOnlyVisibleTilesArePlaced)
{
    MapManager manager(folders());
    FakeMapView view;
    view.rect = CGRectMake(0, 0, 200, 200);
    manager.drawMapInCurrentContext(&view, 179.99, 0.05, 100, 0, 0);
    std::vector<std::string> keys;
    for (const auto& [key, tile] : manager.placedTiles())
        keys.push_back(key);
    // Level 4 at scale 100; both sides of 180 degrees east.
    EXPECT_TRUE(manager.placedTiles().count("4_-180.0000_0.0000")) << ::testing::PrintToString(keys);
    EXPECT_TRUE(manager.placedTiles().count("4_179.7500_0.0000")) << ::testing::PrintToString(keys);

    // Only the top-left corner is visible: the tiles of the other corners go.
    view.region = rectanglePath(CGRectMake(0, 0, 40, 40));
    manager.drawMapInCurrentContext(&view, 179.99, 0.05, 100, 0, 0);
    EXPECT_EQ(manager.placedTiles().size(), 1u);
    EXPECT_TRUE(manager.placedTiles().count("4_179.7500_0.0000"));
}

TEST(MapManagerGeometryTest, RectanglesAgainstTheVisibleRegion)
{
    const Ref<CGPath> diamond = polygonPath({{100, 0}, {200, 100}, {100, 200}, {0, 100}});
    const Ref<CGPath> small = rectanglePath(CGRectMake(40, 40, 10, 10));
    struct Case {
        const char* what;
        CGRect rect;
        const CGPath* path;
        bool touches;
    };
    const Case cases[] = {
        {"an edge point inside", CGRectMake(90, 90, 60, 60), diamond.get(), true},
        {"beside the diamond's corner", CGRectMake(0, 0, 40, 40), diamond.get(), false},
        {"far away", CGRectMake(500, 500, 20, 20), diamond.get(), false},
        // The rectangle holds the whole region between its 15-point samples.
        {"a region inside the rectangle", CGRectMake(0, 0, 100, 100), small.get(), true},
        {"a region beside it", CGRectMake(60, 0, 100, 100), small.get(), false},
        {"a region touching its edge", CGRectMake(50, 0, 100, 39), small.get(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapManager::rectIntersectsPath(c.rect, c.path), c.touches) << c.what;
}

TEST(MapManagerGeometryTest, MinimumWaypointWeightForAScale)
{
    const std::pair<double, int> cases[] = {{0.5, 3}, {1.99, 3}, {2, 2}, {3.99, 2}, {4, 1}, {8.49, 1}, {8.5, 0}, {40, 0}};
    for (const auto& [scale, weight] : cases)
        EXPECT_EQ(MapManager::minWeightForScale(scale), weight) << scale;
}

TEST_F(MapManagerTest, TheChartIsPlacedInItsBoxUntilItLeavesTheVisibleArea)
{
    const std::string cac = root_.path() + "/chart.cac";
    std::ofstream(cac) << "<plist version=\"1.0\"><dict>"
                          "<key>calibrated_app_chart</key><string>chart.png</string>"
                          "<key>start_longitude</key><real>8.4</real><key>start_latitude</key><real>46.0</real>"
                          "<key>end_longitude</key><real>8.6</real><key>end_latitude</key><real>46.1</real>"
                          "</dict></plist>";
    Ref<CalibratedChart> chart = CalibratedChart::chartWithContentsOfFile(cac);
    ASSERT_TRUE(chart);
    MapManager manager(folders());
    FakeMapView view;
    EXPECT_FALSE(manager.currentChartOutOfSight());
    manager.setCachedApproachChart(chart);
    manager.drawMapInCurrentContext(&view, 8.5, 46.05, 25, 0, 0);
    ASSERT_TRUE(manager.approachChartTile());
    const auto& started = tiles_.started.back();
    EXPECT_FALSE(started.inBackground);
    EXPECT_EQ(started.request.key, root_.path() + "/chart.png");
    EXPECT_NEAR(started.request.span, 0.2, 1e-12);
    EXPECT_NEAR(started.request.spanH, 0.1, 1e-12);
    const double P = 25 * 60, cosS = std::cos(46.0 * M_PI / 180);
    const CGRect frame = manager.approachChartTile()->layer()->frame();
    EXPECT_NEAR(frame.origin.x, 384 - 0.1 * P * cosS, 1e-9);
    EXPECT_NEAR(frame.origin.y, 512 - 0.05 * P, 1e-9);
    EXPECT_NEAR(frame.size.width, 0.2 * P * cosS, 1e-9);
    EXPECT_NEAR(frame.size.height, 0.1 * P, 1e-9);
    EXPECT_FALSE(manager.currentChartOutOfSight());

    // The visible box ends at 8.25 east: its edge touches the chart's west side.
    view.rect = CGRectMake(0, 0, 200, 200);
    manager.drawMapInCurrentContext(&view, 8.21, 46.05, 25, 0, 0);
    EXPECT_TRUE(manager.approachChartTile());
    EXPECT_FALSE(manager.currentChartOutOfSight());

    manager.drawMapInCurrentContext(&view, 7.5, 46.05, 25, 0, 0);
    EXPECT_FALSE(manager.approachChartTile());
    EXPECT_TRUE(manager.currentChartOutOfSight());

    manager.drawMapInCurrentContext(&view, 8.5, 46.05, 25, 0, 0);
    ASSERT_TRUE(manager.approachChartTile());
    const Ref<CALayer> layer = manager.approachChartTile()->layer();
    manager.clearApproachChart();
    EXPECT_FALSE(manager.cachedApproachChart());
    EXPECT_EQ(layer->superlayer(), nullptr);
    EXPECT_FALSE(manager.currentChartOutOfSight());
}

TEST_F(MapManagerTest, WaypointReloadsKeepTheCellPicturesAndAirspacesComeFromTheGrid)
{
    MapManager manager(folders());
    EXPECT_TRUE(manager.airspacesAtLatitude(46, 8).empty());
    RecordingGrid grid;
    manager.setOverlayGrid(&grid);
    manager.reloadWaypoints();
    EXPECT_EQ(grid.calls, (std::vector<std::string> {"reload keeping"}));
    EXPECT_TRUE(manager.airspacesAtLatitude(46, 8).empty());
    grid.airspaces = std::vector<MapOverlayGrid::Airspace> {{"D", "Sion CTR", "GND", "FL100"}};
    const auto found = manager.airspacesAtLatitude(46, 8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].zoneName, "Sion CTR");
}

} // namespace
