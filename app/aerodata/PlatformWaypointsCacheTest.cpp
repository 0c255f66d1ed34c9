/*
 * Exercises the waypoint cache from the request for an area to the lists it returns and the calls
 * it makes on the map. Most cases put a fake search behind the cache, start a load with
 * updateWithCenterAtLat and call drainLoads before looking at any result, because loads run on an
 * operation queue. The last case uses database files and a saved user waypoint instead. The shared
 * cache outlives a single test, so the tests that change it in this process put its search,
 * contents or paths back before they end.
 */
#include "app/aerodata/PlatformWaypointsCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Waits for queued loads by adding an empty marker operation behind them and polling until it has
// finished. This relies on the queue finishing earlier operations before the marker. The main run
// loop turns in slices of 10 ms meanwhile, so work handed to the main thread can still run, which
// a plain blocking wait would hold up.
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

// Expects a dictionary with a numeric "waypoint_type"; neither cast is checked, so other items
// must not be passed in.
long long typeOf(const NSObject* waypoint)
{
    const auto* dictionary = dynamic_cast<const NSDictionary*>(waypoint);
    return dynamic_cast<NSNumber*>(dictionary->objectForKey(NSString::stringWithUTF8String("waypoint_type").get()).get())
        ->longLongValue();
}

// Sorted, so a comparison does not depend on the order in which the databases return their rows.
std::vector<std::string> identifiersOf(const NSArray* waypoints)
{
    std::vector<std::string> identifiers;
    for (std::size_t i = 0; i < waypoints->count(); ++i)
        identifiers.push_back(
            WaypointRecord::text(static_cast<const NSDictionary*>(waypoints->objectAtIndex(i).get()), "waypoint_id"));
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

// Keeps the list's order, so the expected vectors check the order as well as the contents.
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
            // The search is called from the load queue, so the recordings are written under a
            // lock. The tests read them without it, after drainLoads.
            std::lock_guard lock(mutex_);
            masks.push_back(mask);
            radii.push_back(radiusNM);
        }
        for (int type : {1, 2, 3, 12}) {
            // Bit n of the mask stands for type n: 0b1010 has bits 1 and 3 set, so W1 and W3 are
            // added while W2 and W12 are skipped.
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
    // With hidden points off, the search itself gets 0b1010, so both lists hold types 1 and 3.
    // With them on, the search gets the full mask and returns four items, and the filtered list is
    // cut back to 1 and 3.
    struct Case {
        bool hiddenSelectable;
        int expectedLoadMask;
        std::vector<long long> items, filtered;
    } cases[] = {
        {false, 0b1010, {1, 3}, {1, 3}},
        {true, PlatformWaypointsCache::kAllTypesMask, {1, 2, 3, 12}, {1, 3}},
    };
    for (const Case& c : cases) {
        // Set before the load, since the cache reads this default both when it searches and when
        // it filters.
        setHiddenPointsSelection(c.hiddenSelectable);
        FakeSearch search;
        Ref<PlatformWaypointsCache> cache = makeRef<PlatformWaypointsCache>();
        cache->setNearbySearch(&search);
        cache->setWaypointsMask(0b1010);
        // The load is expected to cover this cached radius of 25, not the radius of 5 asked for in
        // the update; the check on radii[0] below pins that down.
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
    // Bits 1, 2 and 3 are set, so the fake search yields three waypoints and leaves out type 12.
    cache->setWaypointsMask(0b1110);
    cache->setCachedRadius(25);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();

    // The same mask again must keep the three items. The next update then finds its area already
    // loaded, so the search count stays at one.
    cache->setWaypointsMask(0b1110);
    EXPECT_EQ(cache->getCachedItems()->count(), 3u);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_EQ(search.masks.size(), 1u);

    // A different mask empties the cache at once, before any new load. The following update has to
    // search again and gets type 1 alone, from bit 1.
    cache->setWaypointsMask(0b0010);
    EXPECT_EQ(cache->waypointsMask(), 0b0010);
    EXPECT_EQ(cache->getCachedItems()->count(), 0u);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_EQ(typesOf(cache->getCachedItems().get()), std::vector<long long>{1});
}

// A cache without a search makes updateCacheForLat return false. The area must then not count as
// loaded, or later requests for it would be answered with an empty list even once a search is set.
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

// Stands in for the map and records the order of the calls it gets and the types passed with them,
// so the test can check both the sequence and the data.
class MapRecorder : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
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
    MapRecorder map;
    MovingMapWaypoints::setShared(&map);
    FakeSearch search;

    // This cache completes a load with every type enabled, yet the map must record no call,
    // because cacheDidUpdate compares the cache with the shared instance before it feeds the map.
    Ref<PlatformWaypointsCache> own = makeRef<PlatformWaypointsCache>();
    own->setNearbySearch(&search);
    own->setWaypointsMask(PlatformWaypointsCache::kAllTypesMask);
    own->setCachedRadius(20);
    own->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_TRUE(map.calls.empty());

    PlatformWaypointsCache* shared = PlatformWaypointsCache::sharedCache();
    shared->setNearbySearch(&search);
    // Bits 1, 2 and 12 are set, so of the fake's four types only 3 is held back, which gives the
    // expected 1, 2, 12.
    shared->setWaypointsMask(0b1000000000110);
    shared->setCachedRadius(20);
    shared->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    // The fake search and the recorder are locals, while the shared cache lives on. Its search
    // pointer and the map pointer must both be reset before this test returns, or they would
    // dangle.
    shared->setNearbySearch(WaypointDatabases::sharedDatabases());
    shared->flushCache();
    MovingMapWaypoints::setShared(nullptr);
    EXPECT_EQ(map.calls, (std::vector<std::string>{"nearby", "sort", "reload", "notify"}));
    EXPECT_EQ(map.nearby, (std::vector<long long>{1, 2, 12}));
    EXPECT_EQ(map.reloaded, map.nearby);
}

// The shared cache is made once per process: a fresh one (a process of its
// own) takes the user's mask and searches the shared database owner.
TEST(PlatformWaypointsCacheTest, TheSharedCacheStartsWithTheUsersMask)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 if both the mask and the search match, 1
    // otherwise. _Exit ends it at once, without running static destructors or exit handlers.
    EXPECT_EXIT(
        {
            TemporaryDevice device;
            NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(0b1000000000110),
                                                              NSString::stringWithUTF8String("filteredMask"));
            PlatformWaypointsCache* shared = PlatformWaypointsCache::sharedCache();
            const bool wired = shared->waypointsMask() == 0b1000000000110 &&
                               shared->nearbySearch() == WaypointDatabases::sharedDatabases();
            std::_Exit(wired ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The shared cache reads the installed databases through the shared owner,
// and a user waypoint saved there drops what it held.
TEST(PlatformWaypointsCacheTest, TheSharedCacheReadsTheWaypointDatabasesAndForgetsThemOnASave)
{
    BaseAutoreleasePool pool;
    TemporaryDevice device;
    setHiddenPointsSelection(false);
    { TestWaypointDatabase(device.useOwnResources() + "/UserDatabase.sql"); }
    const std::string waypoints = device.root() + "/waypoints";
    std::filesystem::create_directories(waypoints);
    StoragePaths::setWaypointsPath(BaseString::stringWithCString(waypoints.c_str()));
    // Seen from the centre 46.5, 6.6 used below, ECHO is about 7 nautical miles away and LSGG
    // about 26, while LIMP lies 1.3 degrees further south, some 78 miles off. A cached radius of
    // 40 therefore takes in the first two and leaves LIMP out.
    TestWaypointDatabase(waypoints + "/waypoints.db")
        .add({"LSGG", 1, 46.238, 6.109, false, "Geneve", "Switzerland"})
        .add({"ECHO", 2, 46.45, 6.75, false, "Echo", "Switzerland"})
        .add({"LIMP", 1, 45.2, 7.65, false, "Torino", "Italy"});
    POISelectorPaneController* owner = POISelectorPaneController::sharedPOIDatabase();
    owner->loadDatabase();

    PlatformWaypointsCache* cache = PlatformWaypointsCache::sharedCache();
    cache->setWaypointsMask(PlatformWaypointsCache::kAllTypesMask);
    // setWaypointsMask flushes only on a change, so this explicit flush drops anything an earlier
    // test in the same process left behind under the same mask.
    cache->flushCache();
    cache->setCachedRadius(40);
    cache->updateWithCenterAtLat(46.5, 6.6, 20);
    drainLoads();
    // LSGG lies outside the requested radius of 20, so its presence shows that the load used the
    // cached radius of 40.
    EXPECT_EQ(identifiersOf(cache->getCachedItems().get()), (std::vector<std::string>{"ECHO", "LSGG"}));
    EXPECT_TRUE(cache->zoneIsInCache(PlatformAreaCache::rectAtLat(46.5, 6.6, 20)));

    Ref<NSMutableDictionary> saved = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(saved.get(), "waypoint_id", "MINE");
    WaypointRecord::setDouble(saved.get(), "waypoint_latitude", 46.55);
    WaypointRecord::setDouble(saved.get(), "waypoint_longitude", 6.62);
    WaypointRecord::setInteger(saved.get(), "waypoint_type", 3);
    // Built on the databases of the same owner. The test makes no flush call after the save, so
    // the empty cache checked below must come from addWaypoint itself.
    Ref<CustomWaypointsController> store = makeRef<CustomWaypointsController>(owner->databases());
    ASSERT_NE(store->addWaypoint(saved.get()), nullptr);
    EXPECT_FALSE(cache->zoneIsInCache(PlatformAreaCache::rectAtLat(46.5, 6.6, 20)));
    EXPECT_EQ(cache->getCachedItems()->count(), 0u);

    // The reload must pick up the saved point, about 3 miles from the centre, next to the two from
    // the installed database.
    cache->updateWithCenterAtLat(46.5, 6.6, 20);
    drainLoads();
    EXPECT_EQ(identifiersOf(cache->getCachedItems().get()), (std::vector<std::string>{"ECHO", "LSGG", "MINE"}));
    // The waypoints path is process-wide and the cache is kept forever, so both are cleared for
    // the tests that follow.
    cache->flushCache();
    StoragePaths::setWaypointsPath(nullptr);
}

}  // namespace
