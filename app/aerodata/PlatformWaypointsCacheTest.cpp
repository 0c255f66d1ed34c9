#include "app/aerodata/PlatformWaypointsCache.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/aerodata/MovingMapSeam.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

void drainLoads()
{
    Ref<NSBlockOperation> marker = NSBlockOperation::blockOperationWithBlock([] {});
    PlatformAreaCache::cachesOperationQueue()->addOperation(marker);
    while (!marker->isFinished())
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
}

void setHiddenPointsSelection(bool enabled)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(enabled),
                                                      NSString::stringWithUTF8String("enableHiddenPointsSelection"));
}

long long typeOf(const NSObject* waypoint)
{
    const auto* dictionary = dynamic_cast<const NSDictionary*>(waypoint);
    return dynamic_cast<NSNumber*>(dictionary->objectForKey(NSString::stringWithUTF8String("waypoint_type").get()).get())
        ->longLongValue();
}

std::vector<long long> typesOf(const NSArray* waypoints)
{
    std::vector<long long> types;
    for (std::size_t i = 0; i < waypoints->count(); ++i)
        types.push_back(typeOf(waypoints->objectAtIndex(i).get()));
    return types;
}

// One waypoint of each of the types 1, 2, 3 and 12 that the mask lets through.
class FakeSearch : public NearbyWaypointsSearch {
public:
    void addNearbyWaypointsWithMask(NSMutableArray* waypoints, double, double, double radiusNM, int mask) override
    {
        {
            std::lock_guard lock(mutex_);
            masks.push_back(mask);
            radii.push_back(radiusNM);
        }
        for (int type : {1, 2, 3, 12}) {
            if (!(mask & (1 << type)))
                continue;
            Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(2);
            waypoint->setObject(NSNumber::numberWithLongLong(type), NSString::stringWithUTF8String("waypoint_type"));
            waypoint->setObject(NSString::stringWithUTF8String(("W" + std::to_string(type)).c_str()), NSString::stringWithUTF8String("waypoint_id"));
            waypoints->addObject(waypoint);
        }
    }
    std::mutex mutex_;
    std::vector<int> masks;
    std::vector<double> radii;
};

TEST(PlatformWaypointsCacheTest, HiddenTypesAreLoadedButTheFilteredListFollowsTheMask)
{
    TemporaryDevice device;
    struct Case {
        bool hiddenSelectable;
        int expectedLoadMask;
        std::vector<long long> items, filtered;
    } cases[] = {
        {false, 0b1010, {1, 3}, {1, 3}},
        {true, PlatformWaypointsCache::kAllTypesMask, {1, 2, 3, 12}, {1, 3}},
    };
    for (const Case& c : cases) {
        setHiddenPointsSelection(c.hiddenSelectable);
        FakeSearch search;
        Ref<PlatformWaypointsCache> cache = makeRef<PlatformWaypointsCache>();
        cache->setNearbySearch(&search);
        cache->setWaypointsMask(0b1010);
        cache->setCachedRadius(25);
        cache->updateWithCenterAtLat(46.9, 7.4, 5);
        drainLoads();
        ASSERT_EQ(search.masks.size(), 1u);
        EXPECT_EQ(search.masks[0], c.expectedLoadMask);
        EXPECT_EQ(search.radii[0], 25);
        EXPECT_EQ(typesOf(cache->getCachedItems().get()), c.items) << c.hiddenSelectable;
        EXPECT_EQ(typesOf(cache->getFilteredPoints().get()), c.filtered) << c.hiddenSelectable;
    }
}

TEST(PlatformWaypointsCacheTest, OnlyAChangedMaskFlushes)
{
    TemporaryDevice device;
    FakeSearch search;
    Ref<PlatformWaypointsCache> cache = makeRef<PlatformWaypointsCache>();
    cache->setNearbySearch(&search);
    cache->setWaypointsMask(0b1110);
    cache->setCachedRadius(25);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();

    cache->setWaypointsMask(0b1110);
    EXPECT_EQ(cache->getCachedItems()->count(), 3u);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_EQ(search.masks.size(), 1u);

    cache->setWaypointsMask(0b0010);
    EXPECT_EQ(cache->waypointsMask(), 0b0010);
    EXPECT_EQ(cache->getCachedItems()->count(), 0u);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_EQ(typesOf(cache->getCachedItems().get()), std::vector<long long>{1});
}

TEST(PlatformWaypointsCacheTest, WithoutADatabaseNothingIsClaimed)
{
    TemporaryDevice device;
    Ref<PlatformWaypointsCache> cache = makeRef<PlatformWaypointsCache>();
    cache->setCachedRadius(25);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_FALSE(cache->zoneIsInCache(PlatformAreaCache::rectAtLat(46.9, 7.4, 5)));
    EXPECT_EQ(cache->getCachedItems()->count(), 0u);
}

class MapRecorder : public MovingMapSeam {
public:
    Ref<TopoRasterFactory> makeTopoRasterFactory() override { return Ref<TopoRasterFactory>(); }
    void setCachedNearbyWaypoints(Ref<NSArray> waypoints) override
    {
        calls.push_back("nearby");
        nearby = typesOf(waypoints.get());
    }
    void sortVisibleWaypoints() override { calls.push_back("sort"); }
    void notifyOnUpdates() override { calls.push_back("notify"); }
    void reloadWaypoints(Ref<NSArray> waypoints) override
    {
        calls.push_back("reload");
        reloaded = typesOf(waypoints.get());
    }
    std::vector<std::string> calls;
    std::vector<long long> nearby, reloaded;
};

TEST(PlatformWaypointsCacheTest, OnlyTheSharedCacheFeedsTheMap)
{
    TemporaryDevice device;
    setHiddenPointsSelection(false);
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(0b1000000000110),
                                                      NSString::stringWithUTF8String("filteredMask"));
    MapRecorder map;
    MovingMapSeam::install(&map);
    FakeSearch search;

    Ref<PlatformWaypointsCache> own = makeRef<PlatformWaypointsCache>();
    own->setNearbySearch(&search);
    own->setWaypointsMask(PlatformWaypointsCache::kAllTypesMask);
    own->setCachedRadius(20);
    own->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_TRUE(map.calls.empty());

    PlatformWaypointsCache* shared = PlatformWaypointsCache::sharedCache();
    shared->setNearbySearch(&search);
    shared->setCachedRadius(20);
    shared->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    shared->setNearbySearch(nullptr);
    shared->flushCache();
    MovingMapSeam::install(nullptr);
    EXPECT_EQ(map.calls, (std::vector<std::string>{"nearby", "sort", "reload", "notify"}));
    EXPECT_EQ(map.nearby, (std::vector<long long>{1, 2, 12}));
    EXPECT_EQ(map.reloaded, map.nearby);
}

}  // namespace
