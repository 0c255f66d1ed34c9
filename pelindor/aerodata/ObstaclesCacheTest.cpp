#include "pelindor/aerodata/ObstaclesCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "pelindor/aerodata/LoaderQueueTestSupport.h"
#include "pelindor/aerodata/ObstacleDatabaseTestSupport.h"
#include "pelindor/aerodata/ObstaclesLoader.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr double kLatitude = 46.5, kLongitude = 7.5;

// A cache that counts its finished loads.
class CountingCache : public ObstaclesCache {
public:
    explicit CountingCache(BaseUserDefaults* store) : ObstaclesCache(20, store) {}
    int updates()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return updates_;
    }
    void waitForUpdates(int count)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        ASSERT_TRUE(changed_.wait_for(guard, std::chrono::seconds(10), [&] { return updates_ >= count; }));
    }
    // The ids of the cached obstacles once no load runs.
    std::vector<int> ids()
    {
        BaseAutoreleasePool pool;
        BaseArray* items = copyItems();
        std::vector<int> found;
        for (uint32_t i = 0; items && i < items->count(); ++i)
            found.push_back(static_cast<BaseDictionary*>(items->objectAtIndex(i))->intForCStringKey("id", -1));
        return found;
    }

protected:
    void didUpdate() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++updates_;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int updates_ = 0;
};

class ObstaclesCacheTest : public ::testing::Test {
protected:
    ObstaclesCacheTest() : store(new BaseUserDefaults(1))
    {
        StoragePaths::setObstaclesPath(baseString(folder.path().c_str()));
        TestObstacleDatabase database(folder.path() + "/levels.db", 3, 9);
        const std::string geometry = obstacleGeometry({{kLatitude, kLongitude, 1500}});
        // One obstacle per level table, its id telling the level.
        for (int level = 3; level <= 9; ++level)
            EXPECT_TRUE(database.add(100 + level, 12, 500, 80, geometry, kLatitude, kLongitude, {level}));
        cache = new CountingCache(store);
    }
    ~ObstaclesCacheTest() override
    {
        cache->stopObservingSettings();
        BaseObject::release(cache);
        BaseObject::release(store);
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder folder {"pelindor-obstacles-cache"};
    BaseUserDefaults* store;
    CountingCache* cache;
};

TEST_F(ObstaclesCacheTest, ANewMapScaleReloadsAtItsLevelInsideTheCachedBox)
{
    cache->updateWithCenter(kLatitude, kLongitude, 10);
    cache->waitForUpdates(1);
    EXPECT_EQ(cache->ids(), std::vector<int>{107});
    EXPECT_DOUBLE_EQ(cache->loadedRadius(), 20);  // the minimum radius

    cache->setMapScale(1);  // the same scale keeps the items
    EXPECT_EQ(cache->ids(), std::vector<int>{107});
    cache->setMapScale(8);
    EXPECT_EQ(cache->ids(), std::vector<int>{});
    cache->updateWithCenter(kLatitude, kLongitude, 10);
    cache->waitForUpdates(2);
    EXPECT_EQ(cache->ids(), std::vector<int>{104});
}

TEST_F(ObstaclesCacheTest, AltitudeChangesReloadOnlyBeyondAHundredFeetOfTheLastReload)
{
    cache->updateWithCenter(kLatitude, kLongitude, 10);
    cache->waitForUpdates(1);
    BaseString* key = baseString("aircraftAltKey");
    struct Step {
        double feet;
        int updates;  // finished loads after the change
    } steps[] = {{90, 1}, {150, 2}, {240, 2}, {260, 3}, {170, 3}, {155, 4}};
    for (const Step& step : steps) {
        store->setDoubleForKey(step.feet, key);
        drainLoaderQueue();
        EXPECT_EQ(cache->updates(), step.updates) << step.feet << " ft";
    }
    EXPECT_DOUBLE_EQ(cache->loader()->aircraftAltitude(), 155);
}

TEST_F(ObstaclesCacheTest, SwitchingObstaclesOffEmptiesAndOnReloadsAroundTheLastRequest)
{
    cache->updateWithCenter(kLatitude, kLongitude, 10);
    cache->waitForUpdates(1);
    ASSERT_EQ(cache->ids(), std::vector<int>{107});

    store->setBoolForKey(false, baseString("obstaclesOnMap"));
    drainLoaderQueue();
    EXPECT_EQ(cache->ids(), std::vector<int>{});
    EXPECT_DOUBLE_EQ(cache->box().width, 0);
    store->setBoolForKey(true, baseString("obstaclesOnMap"));
    drainLoaderQueue();
    EXPECT_EQ(cache->ids(), std::vector<int>{107});
    EXPECT_EQ(cache->updates(), 2);

    // A new margin reloads as well.
    store->setDoubleForKey(3000, baseString("obstaclesAircraftMaxAltDelta"));
    cache->waitForUpdates(3);
    EXPECT_DOUBLE_EQ(cache->loader()->altitudeMargin(), 3000);
}

}  // namespace
