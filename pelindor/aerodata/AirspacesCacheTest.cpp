#include "pelindor/aerodata/AirspacesCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>

#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/aerodata/AirspaceDatabaseTestSupport.h"
#include "pelindor/aerodata/AirspacesLoader.h"
#include "pelindor/aerodata/LoaderQueueTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

namespace {

constexpr double kLatitude = 49.6, kLongitude = 6.1;
constexpr uint32_t kClassC = 1u << 3, kClassD = 1u << 4, kTMZ = 1u << 21;

using Names = std::set<std::string>;

Names names(BaseArray* zones)
{
    Names found;
    for (BaseArray::ConstIterator it(zones); it; it.next())
        found.insert(std::string(static_cast<BaseDictionary*>(it.object())->stringForCStringKey("zone_name", nullptr)->view()));
    return found;
}

// Counts the cache's update notifications as the main event loop delivers
// them (on this thread).
class UpdateCounter : public BaseObject {
public:
    explicit UpdateCounter(const BaseObject* sender) : sender_(sender)
    {
        NotificationCenter::defaultCenter()->addObserver(this, AirspacesCache::didUpdateNotification());
    }
    ~UpdateCounter() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject* sender) override
    {
        if (sender == sender_)
            ++count_;
        return nullptr;
    }
    // Every post made so far by work done on the loader queue, delivered.
    int count()
    {
        drainLoaderQueue();
        BaseEventLoop::mainLoop()->runOnce();
        return count_;
    }

private:
    const BaseObject* sender_;
    int count_ = 0;
};

// A cache whose loads can be held open by the test.
class GatedCache : public AirspacesCache {
public:
    explicit GatedCache(BaseUserDefaults* settings) : AirspacesCache(false, false, 0, settings) {}
    void hold()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = true;
    }
    bool waitUntilLoading()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [this] { return loading_; });
    }
    void releaseHold()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }

protected:
    bool loadItems(double latitude, double longitude, double radiusNM) override
    {
        {
            std::unique_lock<std::mutex> guard(mutex_);
            loading_ = true;
            changed_.notify_all();
            changed_.wait(guard, [this] { return !held_; });
            loading_ = false;
        }
        return AirspacesCache::loadItems(latitude, longitude, radiusNM);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, loading_ = false;
};

class AirspacesCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BaseEventLoop::mainLoop(); }

    AirspacesCacheTest() : settings(adoptRef(new BaseUserDefaults(1)))
    {
        // What earlier tests left for the event loop goes first.
        BaseEventLoop::mainLoop()->runOnce();
        StoragePaths::setAirspacesPath(baseString(airspaces.path()));
        StoragePaths::setUserAirspacesPath(baseString(user.file("UserDatabase.sql")));
        const auto square = squareOutline(6.0, 49.5, 6.2, 49.7);
        TestAirspaceDatabase(airspaces.file("zones.db"))
            .add(TestZone("C LOW", square).withClass(3).withAltitudes(0, 1999))
            .add(TestZone("C TO 2000", square).withClass(3).withAltitudes(0, 2000))
            .add(TestZone("D FROM 4000", square).withClass(4).withAltitudes(4000, 6000))
            .add(TestZone("D FROM 4001", square).withClass(4).withAltitudes(4001, 6000))
            .add(TestZone("GLIDER PROHIBITED", square).withClass(19).withAltitudes(0, 60000))
            .add(TestZone("CLASS 259", square).withClass(259).withAltitudes(0, 60000))
            .add(TestZone("CLASS 40", square).withClass(40).withAltitudes(0, 60000))
            .add(TestZone("TMZ", square).withClass(21).withAltitudes(0, 60000))
            .add(TestZone("FAR AWAY", squareOutline(20.0, 40.0, 20.5, 40.5)).withClass(3).withAltitudes(0, 60000));
        // The user's zone has id 1 as well, with an outline of its own.
        TestAirspaceDatabase(user.file("UserDatabase.sql"))
            .add(TestZone("USER C", {ZoneDrawingRecord::circle(kLongitude, kLatitude, 5000)})
                     .withClass(3)
                     .withAltitudes(0, 3000)
                     .withTag("Alps"));
        // C, D and glider prohibited; automatic altitude.
        settings->setIntegerForKey(static_cast<int>(kClassC | kClassD | (1u << 19)), baseString("zonesFilteredMask"));
        settings->setIntegerForKey(0, baseString("zonesAlt"));
    }
    ~AirspacesCacheTest() override
    {
        drainLoaderQueue();
        StoragePaths::setAirspacesPath(nullptr);
        StoragePaths::setUserAirspacesPath(nullptr);
    }

    // An asynchronous cache on the test's settings, let go at the end.
    BaseRef<AirspacesCache> makeCache()
    {
        BaseRef<AirspacesCache> cache = adoptRef(new AirspacesCache(false, false, 0, settings.get()));
        owned.push_back(cache);
        return cache;
    }
    // Loads around the centre until the cache covers a box: the first load
    // flushes itself as it opens the databases, and under a loaded machine a
    // flush still on its way may empty the next one too.
    void loadAround(AirspacesCache* cache)
    {
        for (int attempt = 0; attempt < 5 && cache->box().width == 0; ++attempt) {
            cache->updateWithCenter(kLatitude, kLongitude, 20);
            drainLoaderQueue();
        }
        ASSERT_GT(cache->box().width, 0);
    }
    void setSetting(const char* key, int value)
    {
        settings->setIntegerForKey(value, baseString(key));
        drainLoaderQueue();
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TemporaryFolder airspaces {"pelindor-airspaces-cache"};
    TemporaryFolder user {"pelindor-airspaces-user"};
    BaseRef<BaseUserDefaults> settings;
    std::vector<BaseRef<AirspacesCache>> owned;

public:
    void TearDown() override
    {
        for (BaseRef<AirspacesCache>& cache : owned)
            cache->stopObservingSettings();
    }
};

TEST_F(AirspacesCacheTest, ClassMaskAndAltitudeWindows)
{
    BaseRef<AirspacesCache> cache = makeCache();
    // Glider prohibited zones never pass, whatever the setting says.
    EXPECT_EQ(cache->classMask(), kClassC | kClassD);
    cache->setCurrentAltitude(3000);
    loadAround(cache.get());
    drainLoaderQueue();

    struct Step {
        const char* what;
        const char* key;
        int value;
        Names shown;
    } const steps[] = {
        {"automatic at 3000 ft: 2000 to 4000", nullptr, 0, {"C TO 2000", "D FROM 4000", "CLASS 259", "USER C"}},
        {"every altitude", "zonesAlt", -1,
         {"C LOW", "C TO 2000", "D FROM 4000", "D FROM 4001", "CLASS 259", "USER C"}},
        {"fixed 6000 ft", "zonesAlt", 6000, {"D FROM 4000", "D FROM 4001", "CLASS 259"}},
        {"up to 6000 ft", "zonesFilteredMask", static_cast<int>(kClassC | kClassD | AirspaceClassFilter::kUpToAltitudeBit),
         {"C LOW", "C TO 2000", "D FROM 4000", "D FROM 4001", "CLASS 259", "USER C"}},
        {"up to 3000 ft", "zonesAlt", 3000, {"C LOW", "C TO 2000", "D FROM 4000", "CLASS 259", "USER C"}},
        {"TMZ and glider prohibited", "zonesFilteredMask", static_cast<int>(kTMZ | (1u << 19)), {"TMZ"}},
        {"above the TMZ", "zonesAlt", 70000, {}},
    };
    for (const Step& step : steps) {
        if (step.key)
            setSetting(step.key, step.value);
        EXPECT_EQ(names(cache->copyFilteredItems()), step.shown) << step.what;
    }
    EXPECT_FALSE(cache->labelsEnabled());
    setSetting("zonesFilteredMask", static_cast<int>(kClassC | AirspaceClassFilter::kLabelsBit));
    EXPECT_TRUE(cache->labelsEnabled());
}

TEST_F(AirspacesCacheTest, TheDefaultMaskIsWrittenOnceAndShared)
{
    settings->removeObjectForKey(baseString("zonesFilteredMask"));
    BaseRef<AirspacesCache> cache = makeCache();
    EXPECT_EQ(settings->integerForKey(baseString("zonesFilteredMask")),
              static_cast<int>(AirspaceClassFilter::kDefaultMask));
    EXPECT_EQ(cache->classMask(), AirspaceClassFilter::kDefaultMask);
    settings->setIntegerForKey(static_cast<int>(kClassD), baseString("zonesFilteredMask"));
    BaseRef<AirspacesCache> second = makeCache();
    EXPECT_EQ(second->classMask(), kClassD);
}

TEST_F(AirspacesCacheTest, TheFirstLoadFlushesItselfAndEveryFilterRunAnnounces)
{
    BaseRef<AirspacesCache> cache = makeCache();
    BaseRef<UpdateCounter> updates = adoptRef(new UpdateCounter(cache.get()));
    EXPECT_EQ(cache->loader(), nullptr);

    cache->updateWithCenter(kLatitude, kLongitude, 20);
    drainLoaderQueue();
    // Opening the databases flushed the cache on the loading thread: the
    // zones stay, the box does not.
    ASSERT_NE(cache->loader(), nullptr);
    EXPECT_EQ(cache->loader()->databaseCount(), 2);
    EXPECT_EQ(cache->copyItems()->count(), 9u);
    EXPECT_EQ(cache->box().width, 0);
    EXPECT_EQ(updates->count(), 1);
    // So the same request loads again, and covers its box this time.
    cache->updateWithCenter(kLatitude, kLongitude, 20);
    EXPECT_EQ(updates->count(), 2);
    EXPECT_GT(cache->box().width, 0);
    cache->updateWithCenter(kLatitude, kLongitude, 20);
    EXPECT_EQ(updates->count(), 2);

    // Automatic mode refilters on steps of 250 ft or more only.
    struct Step {
        int feet, updates;
    } const steps[] = {{3000, 3}, {3200, 3}, {3300, 4}, {3100, 4}, {3049, 5}};
    for (const Step& step : steps) {
        cache->setCurrentAltitude(step.feet);
        EXPECT_EQ(updates->count(), step.updates) << step.feet;
    }
    EXPECT_EQ(cache->currentAltitude(), 3049);
    // A fixed altitude ignores the aircraft; an unchanged setting does nothing.
    settings->setIntegerForKey(5000, baseString("zonesAlt"));
    EXPECT_EQ(updates->count(), 6);
    cache->setCurrentAltitude(9000);
    settings->setIntegerForKey(5000, baseString("zonesAlt"));
    EXPECT_EQ(updates->count(), 6);
}

TEST_F(AirspacesCacheTest, ReadersNeverWaitForALoad)
{
    BaseRef<GatedCache> cache = adoptRef(new GatedCache(settings.get()));
    owned.push_back(BaseRef<AirspacesCache>::retain(cache.get()));
    setSetting("zonesAlt", -1);
    loadAround(cache.get());
    BaseArray* before = cache->copyFilteredItems();
    ASSERT_EQ(before->count(), 6u);
    auto* zone = static_cast<BaseDictionary*>(before->objectAtIndex(0));

    // A load that no request covers, held open on the loader thread.
    cache->hold();
    cache->updateWithCenter(40.2, 20.2, 20);
    ASSERT_TRUE(cache->waitUntilLoading());

    // Everything a reader or a settings change does returns at once from
    // another thread, while the load holds the cache lock.
    auto readers = std::async(std::launch::async, [&] {
        BaseAutoreleasePool readerPool;
        const bool polygon = cache->decodedPolygonForZone(zone) != nullptr;
        cache->flushPolygonCache();
        const size_t shown = cache->copyFilteredItems()->count();
        const bool noItems = cache->copyItems() == nullptr;
        const bool covered = cache->containsRect(AreaCache::rectAroundCenter(0, 0, 10));
        cache->setCurrentAltitude(7000);
        settings->setIntegerForKey(7000, baseString("zonesAlt"));
        return polygon && shown == 6 && noItems && covered;
    });
    const bool answered = readers.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    cache->releaseHold();
    ASSERT_TRUE(answered) << "a reader waited for the load";
    EXPECT_TRUE(readers.get());

    // The change made during the load applies once it is done.
    drainLoaderQueue();
    EXPECT_EQ(names(cache->copyFilteredItems()), (Names {"FAR AWAY"}));
}

TEST_F(AirspacesCacheTest, OutlinesAreKeptPerDatabaseAndId)
{
    BaseRef<AirspacesCache> cache = makeCache();
    setSetting("zonesAlt", -1);
    loadAround(cache.get());
    BaseDictionary* first = nullptr;
    BaseDictionary* user = nullptr;
    for (BaseArray::ConstIterator it(cache->copyFilteredItems()); it; it.next()) {
        auto* zone = static_cast<BaseDictionary*>(it.object());
        if (zone->stringForCStringKey("zone_name", nullptr)->view() == "C LOW")
            first = zone;
        if (zone->stringForCStringKey("zone_name", nullptr)->view() == "USER C")
            user = zone;
    }
    ASSERT_TRUE(first && user);
    ASSERT_EQ(first->intForCStringKey("id", 0), user->intForCStringKey("id", 0));
    for (int pass = 0; pass < 2; ++pass) {  // decoded, then from the cache
        BaseBuffer* square = cache->decodedPolygonForZone(first);
        BaseBuffer* circle = cache->decodedPolygonForZone(user);
        ASSERT_TRUE(square && circle);
        EXPECT_EQ(ZoneDrawingRecords::decode(square->bytes(), square->length()).size(), 4u);
        const auto records = ZoneDrawingRecords::decode(circle->bytes(), circle->length());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].type, ZoneDrawingRecord::Circle);
    }

    // No outline, or one that is no masked blob: nothing to draw.
    BaseAutoreleasePool inner;
    auto* bare = new (0) BaseDictionary();
    bare->setObjectForCStringKey(baseString("99"), "id");
    EXPECT_EQ(cache->decodedPolygonForZone(bare), nullptr);
    bare->setObjectForCStringKey(baseString("<?xml version=\"1.0\"?><plist/>"), "zone_polygon");
    EXPECT_EQ(cache->decodedPolygonForZone(bare), nullptr);
}

TEST_F(AirspacesCacheTest, APrivateCacheTakesTheSharedZonesAndFiltersTheWholeHeight)
{
    BaseRef<AirspacesCache> shared = makeCache();
    setSetting("zonesAlt", 3000);
    loadAround(shared.get());
    BaseRef<AirspacesCache> leg = adoptRef(new AirspacesCache(true, true, -1, settings.get()));
    owned.push_back(leg);
    BaseRef<UpdateCounter> updates = adoptRef(new UpdateCounter(leg.get()));
    EXPECT_TRUE(leg->copyFilteredItems()->count() == 0);

    leg->copyFromCache(shared.get());
    EXPECT_EQ(leg->box().width, shared->box().width);
    EXPECT_EQ(names(leg->copyFilteredItems()),
              (Names {"C LOW", "C TO 2000", "D FROM 4000", "D FROM 4001", "CLASS 259", "USER C"}));
    setSetting("zonesFilteredMask", static_cast<int>(kClassD | AirspaceClassFilter::kUpToAltitudeBit));
    EXPECT_EQ(names(leg->copyFilteredItems()), (Names {"D FROM 4000", "D FROM 4001"}));
    leg->setCurrentAltitude(9000);
    EXPECT_EQ(names(leg->copyFilteredItems()), (Names {"D FROM 4000", "D FROM 4001"}));
    EXPECT_EQ(updates->count(), 0);
}

} // namespace
