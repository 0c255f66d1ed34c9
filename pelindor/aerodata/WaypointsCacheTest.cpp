#include "pelindor/aerodata/WaypointsCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pelindor/aerodata/LoaderQueueTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class WaypointsCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BaseEventLoop::mainLoop(); }
    WaypointsCacheTest()
    {
        BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
        StoragePaths::setWaypointsPath(baseString(folder_.path()));
        TestWaypointDatabase world(folder_.file("world.db"));
        world.add({"GRASS", 1, 46.1, 6.1, false, "", "", 90})
            .add(TestRunway {"GRASS", "09/27", 2000, 3})
            .add({"PAVED", 1, 46.2, 6.2, false, "", "", 90})
            .add(TestRunway {"PAVED", "09/27", 900, 3})
            .add(TestRunway {"PAVED", "18/36", 700, 1})
            .add({"NOHDG", 1, 46.3, 6.3})
            .add(TestRunway {"NOHDG", "05/23", 3000, 2})
            .add({"HELI", 4, 46.4, 6.4})
            .add({"VOR", 12, 46.5, 6.5})
            .add({"PEAK", 30, 46.5, 6.6});
    }
    ~WaypointsCacheTest() override { StoragePaths::setWaypointsPath(nullptr); }

    std::vector<std::string> loadedIdentifiers(WaypointsCache& cache)
    {
        drainLoaderQueue();
        std::vector<std::string> list;
        BaseArray* items = cache.copyItems();
        for (BaseArray::ConstIterator it(items); it; it.next())
            list.push_back(std::string(static_cast<BaseDictionary*>(it.object())->stringForCStringKey("waypoint_id", nullptr)->view()));
        std::sort(list.begin(), list.end());
        return list;
    }
    void set(const char* key, int value) { store->setIntegerForKey(value, baseString(key)); }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder folder_ {"pelindor-waypoints-cache"};
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(0));
};

TEST_F(WaypointsCacheTest, RunwaySettingsFilterAerodromesAndReloadAroundTheLastCentre)
{
    BaseRef<WaypointsCache> cache = adoptRef(new WaypointsCache(0, store.get()));
    // Types 0 to 25 by default: the mountain (30) never shows.
    EXPECT_EQ(store->integerForKey(baseString("map_settings_waypoints_mask")), 0x3ffffff);
    cache->updateWithCenter(46.3, 6.3, 50);
    EXPECT_EQ(loadedIdentifiers(*cache), (std::vector<std::string> {"GRASS", "HELI", "NOHDG", "PAVED", "VOR"}));

    // Paved only: GRASS has no paved runway; heliports and navaids stay.
    set("map_settings_paved_runway_only", 1);
    EXPECT_EQ(loadedIdentifiers(*cache), (std::vector<std::string> {"HELI", "NOHDG", "PAVED", "VOR"}));

    // A minimum length drops an aerodrome without runway direction unseen,
    // and PAVED's only paved runway is too short.
    set("map_settings_min_runway_length", 800);
    EXPECT_EQ(loadedIdentifiers(*cache), (std::vector<std::string> {"HELI", "VOR"}));
    set("map_settings_paved_runway_only", 0);
    EXPECT_EQ(loadedIdentifiers(*cache), (std::vector<std::string> {"GRASS", "HELI", "PAVED", "VOR"}));

    set("map_settings_waypoints_mask", 1 << 4);
    EXPECT_EQ(cache->waypointsMask(), 1 << 4);
    EXPECT_EQ(loadedIdentifiers(*cache), (std::vector<std::string> {"HELI"}));
}

}  // namespace
