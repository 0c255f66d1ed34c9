/*
 * Checks the area cache through a subclass that records each load it is asked for and fills in
 * simple named items. Loads run on the real shared queue, so a test makes its requests, calls
 * drainLoads to let loads and notifications finish, and then looks at the results. Where requests
 * must pile up before a load starts, a QueueGate blocks the queue for the length of a scope. The
 * queue is shared by all the tests, so each one has to leave it open and drained.
 */
#include "app/aerodata/PlatformAreaCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Runs the main run loop (which the loads' notifications need) until every
// operation queued so far on the shared queue has been passed.
void drainLoads()
{
    // The queue runs one operation at a time, so the marker finishes after the loads queued before
    // it.
    Ref<NSBlockOperation> marker = NSBlockOperation::blockOperationWithBlock([] {});
    PlatformAreaCache::cachesOperationQueue()->addOperation(marker);
    // Polls in slices of 10 ms; a plain blocking wait would keep the main thread from running the
    // notifications.
    while (!marker->isFinished())
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
}

// Holds the shared queue until opened, so that loads can be queued behind it.
// The waiting block shares the gate's state, which outlives the gate.
class QueueGate {
public:
    QueueGate()
    {
        PlatformAreaCache::cachesOperationQueue()->addOperationWithBlock([state = state_] {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->open; });
        });
    }
    // Opening here also covers a test that leaves its scope early, which would otherwise block the
    // shared queue for the tests that follow. drainLoads must come after the gate's scope, as its
    // marker can't run while the gate is closed.
    ~QueueGate() { open(); }
    void open()
    {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct Load {
    double latitude, longitude, radius;
};

Ref<NSDictionary> item(const char* name)
{
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(1);
    // The key has to match RecordingCache::topoKey, or no label names are collected.
    dictionary->setObject(NSString::stringWithUTF8String(name), NSString::stringWithUTF8String("name"));
    return dictionary;
}

// Loads one named item per load, or fails when told to.
class RecordingCache : public PlatformAreaCache {
public:
    std::vector<Load> loads() const
    {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    int notifications() const { return notifications_.load(); }
    // Atomic because the test sets these on its own thread while loads read them on the queue.
    std::atomic<bool> succeed{true};
    std::atomic<int> itemsPerLoad{1};

protected:
    bool updateCacheForLat(double latitude, double longitude, double radius) override
    {
        {
            // Recorded before the success check, so failed loads count too. A load cancelled
            // before it gets the lock doesn't, as runLoad then skips this call.
            std::lock_guard lock(mutex_);
            loads_.push_back({latitude, longitude, radius});
        }
        if (!succeed)
            return false;
        Ref<NSMutableArray> items = NSMutableArray::arrayWithCapacity(0);
        // Alternates the names from zero: three items give even, odd, even.
        for (int i = 0; i < itemsPerLoad; ++i)
            items->addObject(item(i % 2 ? "odd" : "even"));
        // Allowed without locking, because runLoad holds the cache lock around this call.
        setCachedItems(items);
        return true;
    }
    void cacheDidUpdate() override { ++notifications_; }
    Ref<NSString> topoKey() const override { return NSString::stringWithUTF8String("name"); }

private:
    mutable std::mutex mutex_;
    std::vector<Load> loads_;
    std::atomic<int> notifications_{0};
};

// Exact float comparison works here because both sides come from the same calculation with the
// same arguments, or are all zero.
bool sameRect(AreaRect a, AreaRect b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(PlatformAreaCacheTest, RectangleAroundAPointWidensWithLatitude)
{
    // The third case has half the radius of the second, so its half height is 0.5 and its half
    // width 0.5 / cos(60°) = 1. Its left edge of -171 is plain subtraction from -170. A zero
    // radius gives an empty rectangle at the point itself.
    struct Case {
        double latitude, longitude, radius;
        AreaRect expected;
    } cases[] = {
        {0, 0, 84.8528137423857, {-1, -1, 2, 2}},
        {60, 10, 84.8528137423857, {8, 59, 4, 2}},
        {-60, -170, 42.42640687119285, {-171, -60.5, 2, 1}},
        {46, 7, 0, {7, 46, 0, 0}},
    };
    for (const Case& c : cases) {
        const AreaRect rect = PlatformAreaCache::rectAtLat(c.latitude, c.longitude, c.radius);
        // Floats near 60 are about 0.000004 apart, so the tolerance of 0.00001 leaves room for
        // rounding.
        EXPECT_NEAR(rect.x, c.expected.x, 1e-5) << c.latitude;
        EXPECT_NEAR(rect.y, c.expected.y, 1e-5) << c.latitude;
        EXPECT_NEAR(rect.width, c.expected.width, 1e-5) << c.latitude;
        EXPECT_NEAR(rect.height, c.expected.height, 1e-5) << c.latitude;
    }
}

TEST(PlatformAreaCacheTest, RequestsInsideTheCoveredAreaLoadNothing)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    ASSERT_EQ(cache->loads().size(), 1u);
    // The larger of 20 and 1.05 · 5 = 5.25.
    EXPECT_EQ(cache->loads()[0].radius, 20);
    EXPECT_TRUE(sameRect(cache->cachedRect(), PlatformAreaCache::rectAtLat(46.9, 7.4, 20)));
    EXPECT_EQ(cache->notifications(), 1);

    // The loaded square spans about 46.66 to 47.14 in latitude and 7.06 to 7.74 in longitude; both
    // requests below fit inside it.
    cache->updateWithCenterAtLat(46.95, 7.45, 10);  // inside the 20 NM square
    cache->updateWithLat(46.8, 7.3, 47.0, 7.5);
    drainLoads();
    EXPECT_EQ(cache->loads().size(), 1u);

    cache->updateWithLat(47.5, 8.0, 47.7, 8.4);  // outside: loads around the centre with cachedRadius
    drainLoads();
    ASSERT_EQ(cache->loads().size(), 2u);
    EXPECT_DOUBLE_EQ(cache->loads()[1].latitude, 47.6);
    EXPECT_DOUBLE_EQ(cache->loads()[1].longitude, 8.2);
    EXPECT_EQ(cache->loads()[1].radius, 20);
}

TEST(PlatformAreaCacheTest, ALargerRequestLoadsTheRadiusTheRectangleClaims)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    cache->updateWithCenterAtLat(46.9, 7.4, 40);
    drainLoads();
    ASSERT_EQ(cache->loads().size(), 1u);
    // 1.05 · 40 = 42 exceeds the cached radius of 20, and the rectangle must be built from the 42
    // that was really loaded.
    EXPECT_DOUBLE_EQ(cache->loads()[0].radius, 42);
    EXPECT_TRUE(sameRect(cache->cachedRect(), PlatformAreaCache::rectAtLat(46.9, 7.4, 42)));
}

TEST(PlatformAreaCacheTest, AFailedLoadLeavesTheAreaUncovered)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    cache->succeed = false;
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_TRUE(sameRect(cache->cachedRect(), AreaRect{}));
    EXPECT_EQ(cache->notifications(), 0);

    // The retry loads only because runLoad clears the last operation after a failure as well; left
    // in place, its pending area would swallow this request.
    cache->succeed = true;
    cache->updateWithCenterAtLat(46.9, 7.4, 5);  // asked again: loads again
    drainLoads();
    EXPECT_EQ(cache->loads().size(), 2u);
    EXPECT_TRUE(cache->zoneIsInCache(PlatformAreaCache::rectAtLat(46.9, 7.4, 5)));
}

TEST(PlatformAreaCacheTest, ANewerRequestCancelsTheQueuedLoad)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    {
        // Keeps the first load from starting before the third request has cancelled it.
        QueueGate gate;
        cache->updateWithCenterAtLat(46.9, 7.4, 5);
        cache->updateWithCenterAtLat(46.9, 7.4, 5);  // inside the pending load's area: kept
        cache->updateWithCenterAtLat(50.0, 10.0, 5);
    }
    drainLoads();
    // The second request queued nothing and the first load was cancelled, which leaves the one at
    // latitude 50.
    ASSERT_EQ(cache->loads().size(), 1u);
    EXPECT_DOUBLE_EQ(cache->loads()[0].latitude, 50.0);
    EXPECT_FALSE(cache->lastOperation());
}

TEST(PlatformAreaCacheTest, FlushDropsTheItemsTheAreaAndAQueuedLoad)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    ASSERT_EQ(cache->getCachedItems()->count(), 1u);
    {
        QueueGate gate;
        cache->updateWithCenterAtLat(50.0, 10.0, 5);
        // Doesn't block although a load is queued: that load takes the cache lock only once it
        // runs, and the gate still holds it back.
        cache->flushCache();
    }
    drainLoads();
    EXPECT_EQ(cache->loads().size(), 1u);
    // An empty array and not nil, since no load or flush holds the lock after draining.
    EXPECT_EQ(cache->getCachedItems()->count(), 0u);
    EXPECT_TRUE(sameRect(cache->cachedRect(), AreaRect{}));
    EXPECT_FALSE(cache->lastOperation());
}

class LabelRecorder : public ToponymsFactory {
public:
    void flushRastersNotInArray(const NSArray* names) override
    {
        // Starts afresh on each call, so kept shows the names of the latest load alone.
        kept.clear();
        for (std::size_t i = 0; i < names->count(); ++i)
            kept.push_back(dynamic_cast<NSString*>(names->objectAtIndex(i).get())->text());
    }
    std::vector<std::string> kept;
};

// Hands its own recorder to a cache that is built while it is the shared object; the other
// overrides do nothing or return an empty list.
class LabelSeam : public MovingMapWaypoints {
public:
    Ref<ToponymsFactory> makeTopoRasterFactory() override { return factory; }
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    Ref<LabelRecorder> factory = makeRef<LabelRecorder>();
};

TEST(PlatformAreaCacheTest, AfterALoadTheLabelsOfTheItemsAreKept)
{
    LabelSeam seam;
    MovingMapWaypoints::setShared(&seam);
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    // The cache took its factory in the constructor, so the shared pointer can be reset at once,
    // before the local seam goes away.
    MovingMapWaypoints::setShared(nullptr);
    cache->itemsPerLoad = 3;
    cache->setCachedRadius(20);
    cache->updateWithCenterAtLat(46.9, 7.4, 5);
    drainLoads();
    EXPECT_EQ(cache->toponymsFactory(), seam.factory.get());
    // Names are passed on once per item, in item order, with duplicates kept.
    EXPECT_EQ(seam.factory->kept, (std::vector<std::string>{"even", "odd", "even"}));
}

TEST(PlatformAreaCacheTest, ReadersNeverWaitForALoad)
{
    Ref<RecordingCache> cache = makeRef<RecordingCache>();
    cache->setCachedRadius(20);
    cache->itemsPerLoad = 50;
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                // Nil means that a load or a flush has the lock; the reader just tries again.
                if (Ref<NSArray> items = cache->getCachedItems()) {
                    // A copy is whole: never a load's half-filled list.
                    EXPECT_TRUE(items->count() == 0 || items->count() == 50u);
                    ++copies;
                }
                (void)cache->zoneIsInCache(PlatformAreaCache::rectAtLat(46.9, 7.4, 5));
            }
        });
    for (int i = 0; i < 40; ++i) {
        // Each step of one degree leaves the area of the step before, which reaches only about
        // 0.24 degrees north at 20 NM, so every request asks for a new load.
        cache->updateWithCenterAtLat(46.0 + i, 7.0, 5);
        // Flushes at steps 4, 14, 24 and 34, so none follows the last request.
        if (i % 10 == 4)
            cache->flushCache();
        // Lets notifications through while requests are still being made.
        NSRunLoop::mainRunLoop()->runOnce();
    }
    drainLoads();
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_GT(copies.load(), 0);
    // The last step is 46 + 39 = 85. Nothing cancels or flushes that load, so its area must be
    // covered at the end.
    EXPECT_TRUE(cache->zoneIsInCache(PlatformAreaCache::rectAtLat(85.0, 7.0, 5)));
}

}  // namespace
