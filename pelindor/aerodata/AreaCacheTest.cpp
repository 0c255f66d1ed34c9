#include "pelindor/aerodata/AreaCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/operation/BaseOperationQueue.h"

namespace {

// A cache whose loads record their centre and radius, put one item in, and
// can be held open by the test.
class RecordingCache : public AreaCache {
public:
    explicit RecordingCache(bool synchronous) : AreaCache(synchronous) {}

    int loads() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return loads_;
    }
    int updates() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return updates_;
    }
    double loadedLatitude() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return latitude_;
    }
    // Loads then wait in loadItems until released.
    void hold()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = true;
    }
    void waitUntilLoading()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        ASSERT_TRUE(changed_.wait_for(guard, std::chrono::seconds(10), [this] { return loading_; }));
    }
    void releaseHold()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void waitForUpdates(int count)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        ASSERT_TRUE(changed_.wait_for(guard, std::chrono::seconds(10), [&] { return updates_ >= count; }));
    }
    // Runs inside the first load, on the loading thread.
    std::function<void()> duringLoad;

protected:
    bool loadItems(double latitude, double, double) override
    {
        std::unique_lock<std::mutex> guard(mutex_);
        ++loads_;
        latitude_ = latitude;
        loading_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !held_; });
        loading_ = false;
        guard.unlock();
        if (duringLoad) {
            auto once = std::move(duringLoad);
            duringLoad = nullptr;
            once();
        }
        items()->addObject(new (0) BaseNumber(latitude));
        return true;
    }
    void didUpdate() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++updates_;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int loads_ = 0, updates_ = 0;
    double latitude_ = 0;
    bool held_ = false, loading_ = false;
};

// An operation that keeps the shared loader thread busy until released.
class BlockingOperation : public BaseOperation {
public:
    void open()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    void main() override
    {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A cache filled from another one, as a private cache of a route leg takes
// over the shared cache's items: the items with the box they cover, then a
// filtered count of them built under the cache lock. It never loads itself.
class CopyingCache : public AreaCache {
public:
    CopyingCache() : AreaCache(true) {}

    // False when the source was loading.
    bool copyFromCache(AreaCache* source)
    {
        AreaCacheBox covered;
        BaseArray* copied = source->copyItems(&covered);
        if (!copied)
            return false;
        std::lock_guard<std::recursive_mutex> guard(cacheLock());
        items()->removeAllObjects();
        items()->addObjectsFromArray(copied);
        setBox(covered);
        filter();
        return true;
    }
    int kept() const { return kept_; }
    int loads() const { return loads_; }
    // Runs inside the filter, with the cache lock held.
    std::function<void()> duringFilter;

protected:
    bool loadItems(double, double, double) override
    {
        ++loads_;
        return false;
    }

private:
    void filter()
    {
        std::lock_guard<std::recursive_mutex> guard(cacheLock());
        if (duringFilter)
            duringFilter();
        kept_ = 0;
        for (uint32_t i = 0; i < items()->count(); ++i)
            kept_ += BaseObject::doubleFromObject(items()->objectAtIndex(i), 0) > 46 ? 1 : 0;
    }

    int kept_ = 0, loads_ = 0;
};

// A question asked on another thread. `answered` tells whether the answer
// came while the asking thread still held on (a reader that had to wait for
// the lock would not answer); the answer itself is taken afterwards, once
// whatever held it up has let go.
template <class Answer>
struct AskedElsewhere {
    explicit AskedElsewhere(std::function<Answer()> ask) : answer(std::async(std::launch::async, std::move(ask)))
    {
        answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    std::future<Answer> answer;
    bool answered = false;
};

void expectSameBox(const AreaCacheBox& a, const AreaCacheBox& b)
{
    EXPECT_EQ(a.minLongitude, b.minLongitude);
    EXPECT_EQ(a.minLatitude, b.minLatitude);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

TEST(AreaCacheTest, BoxOfACentreAndRadius)
{
    const AreaCacheBox box = AreaCache::rectAroundCenter(60, 10, 84.8528137423857);
    EXPECT_DOUBLE_EQ(box.minLatitude, 59);
    EXPECT_DOUBLE_EQ(box.height, 2);
    EXPECT_NEAR(box.minLongitude, 8, 1e-12);
    EXPECT_NEAR(box.width, 4, 1e-12);
}

TEST(AreaCacheTest, SynchronousLoadsEnlargeAndKeepTheirBox)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> cache = adoptRef(new RecordingCache(true));
    EXPECT_EQ(cache->copyItems()->count(), 0u);
    cache->updateWithCenter(46.5, 6.6, 20); // the zero box covers nothing
    EXPECT_EQ(cache->loads(), 1);
    EXPECT_EQ(cache->updates(), 1);
    EXPECT_DOUBLE_EQ(cache->loadedRadius(), 21);
    EXPECT_EQ(cache->copyItems()->count(), 1u);
    cache->updateWithCenter(46.5, 6.6, 20); // inside the enlarged box
    EXPECT_EQ(cache->loads(), 1);
    EXPECT_EQ(cache->lastRadius(), 20);

    cache->setMinimumRadius(200);
    EXPECT_EQ(cache->copyItems()->count(), 0u); // flushed
    cache->updateWithCenter(46.5, 6.6, 30);
    EXPECT_EQ(cache->loads(), 2);
    EXPECT_DOUBLE_EQ(cache->loadedRadius(), 200);
    cache->updateWithCenter(46.5 + 50.0 / 60, 6.6, 30); // 50 NM north: still inside
    EXPECT_EQ(cache->loads(), 2);
    cache->updateWithCenter(46.5, 6.6, 250); // 262.5 NM beats the minimum
    EXPECT_EQ(cache->loads(), 3);
    EXPECT_DOUBLE_EQ(cache->loadedRadius(), 262.5);
    EXPECT_EQ(cache->flush(), 0);
    EXPECT_DOUBLE_EQ(cache->box().width, 0);
    EXPECT_DOUBLE_EQ(cache->minimumRadius(), 200);
}

TEST(AreaCacheTest, ReadersNeverWaitForALoadAndAFlushMakesItRepeat)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> cache = adoptRef(new RecordingCache(false));
    cache->hold();
    cache->updateWithCenter(46.5, 6.6, 20);
    cache->waitUntilLoading();
    // The load holds the cache: readers get their busy answers at once.
    EXPECT_EQ(cache->copyItems(), nullptr);
    EXPECT_TRUE(cache->containsRect(AreaCache::rectAroundCenter(0, 0, 500)));
    cache->updateWithCenter(10, 10, 20); // dropped
    EXPECT_EQ(cache->flush(), 1);         // reload requested
    cache->releaseHold();
    cache->waitForUpdates(1);
    EXPECT_EQ(cache->loads(), 2); // the same centre once more, then one notification
    EXPECT_EQ(cache->updates(), 1);
    EXPECT_DOUBLE_EQ(cache->loadedLatitude(), 46.5);
    AreaCache::loaderQueue()->waitUntilEmpty();
    ASSERT_NE(cache->copyItems(), nullptr);
    EXPECT_EQ(cache->copyItems()->count(), 1u);
    cache->updateWithCenter(10, 10, 20); // the next request decides again
    cache->waitForUpdates(2);
    EXPECT_DOUBLE_EQ(cache->loadedLatitude(), 10);
}

TEST(AreaCacheTest, OfRequestsMadeBeforeTheLoaderStartsOnlyTheLastLoads)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> cache = adoptRef(new RecordingCache(false));
    BaseRef<BlockingOperation> blocker = adoptRef(new BlockingOperation());
    AreaCache::enqueueLoad(blocker.get());
    cache->updateWithCenter(40, 6.6, 20);
    cache->updateWithCenter(41, 6.6, 20);
    cache->updateWithCenter(42, 6.6, 20);
    blocker->open();
    cache->waitForUpdates(1);
    AreaCache::loaderQueue()->waitUntilEmpty();
    EXPECT_EQ(cache->loads(), 1);
    EXPECT_DOUBLE_EQ(cache->loadedLatitude(), 42);
}

TEST(AreaCacheTest, AFlushFromTheLoadingThreadEmptiesAtOnce)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> cache = adoptRef(new RecordingCache(true));
    int flushed = -1;
    cache->duringLoad = [&] { flushed = cache->flush(); };
    cache->updateWithCenter(46.5, 6.6, 20);
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(cache->loads(), 1); // no reload was requested
    EXPECT_DOUBLE_EQ(cache->box().width, 0);
    cache->updateWithCenter(46.5, 6.6, 20); // nothing is covered any more
    EXPECT_EQ(cache->loads(), 2);
}

TEST(AreaCacheTest, ASubclassTakesOverAnotherCachesItemsAndBoxUnderItsLock)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> source = adoptRef(new RecordingCache(true));
    source->updateWithCenter(46.5, 6.6, 20);
    BaseRef<CopyingCache> copy = adoptRef(new CopyingCache());
    const AreaCacheBox covered = source->box();
    ASSERT_GT(covered.width, 0);

    std::optional<AskedElsewhere<bool>> busy;
    std::optional<AskedElsewhere<AreaCacheBox>> boxDuringFilter;
    copy->duringFilter = [&] {
        // The filter holds the lock: readers elsewhere get the busy answers,
        // and the box at once.
        busy.emplace([&] {
            BaseAutoreleasePool threadPool;
            return copy->copyItems() == nullptr && copy->containsRect(AreaCache::rectAroundCenter(0, 0, 5000));
        });
        boxDuringFilter.emplace([&] { return copy->box(); });
    };
    ASSERT_TRUE(copy->copyFromCache(source.get()));
    ASSERT_TRUE(busy && boxDuringFilter);
    EXPECT_TRUE(busy->answered);
    EXPECT_TRUE(busy->answer.get());
    EXPECT_TRUE(boxDuringFilter->answered);
    expectSameBox(boxDuringFilter->answer.get(), covered);
    expectSameBox(copy->box(), covered);
    EXPECT_EQ(copy->kept(), 1);
    ASSERT_NE(copy->copyItems(), nullptr);
    EXPECT_EQ(copy->copyItems()->count(), 1u);

    // The taken-over box counts as covered: the same request loads nothing.
    copy->duringFilter = nullptr;
    EXPECT_TRUE(copy->containsRect(AreaCache::rectAroundCenter(46.5, 6.6, 20)));
    copy->updateWithCenter(46.5, 6.6, 20);
    EXPECT_EQ(copy->loads(), 0);
    copy->updateWithCenter(10, 10, 20); // outside it
    EXPECT_EQ(copy->loads(), 1);
}

TEST(AreaCacheTest, NothingIsTakenOverFromALoadingCache)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> source = adoptRef(new RecordingCache(false));
    source->hold();
    source->updateWithCenter(46.5, 6.6, 20);
    source->waitUntilLoading();
    BaseRef<CopyingCache> copy = adoptRef(new CopyingCache());
    EXPECT_FALSE(copy->copyFromCache(source.get()));
    EXPECT_EQ(copy->box().width, 0);
    source->releaseHold();
    source->waitForUpdates(1);
    AreaCache::loaderQueue()->waitUntilEmpty();
    EXPECT_TRUE(copy->copyFromCache(source.get()));
    expectSameBox(copy->box(), source->box());
}

TEST(AreaCacheTest, TheBoxIsReadWithoutWaitingForALoad)
{
    BaseAutoreleasePool pool;
    BaseRef<RecordingCache> cache = adoptRef(new RecordingCache(false));
    cache->hold();
    cache->updateWithCenter(46.5, 6.6, 20);
    cache->waitUntilLoading();
    // The box being loaded, while the load still holds the cache.
    AskedElsewhere<AreaCacheBox> asked([&] { return cache->box(); });
    cache->releaseHold();
    EXPECT_TRUE(asked.answered);
    const AreaCacheBox during = asked.answer.get();
    cache->waitForUpdates(1);
    AreaCache::loaderQueue()->waitUntilEmpty();
    expectSameBox(during, AreaCache::rectAroundCenter(46.5, 6.6, 20 * AreaCache::kEnlargement));
    expectSameBox(cache->box(), during);
}

// A cache that tells when it is destroyed.
class MortalCache : public AreaCache {
public:
    explicit MortalCache(std::promise<void>& gone) : AreaCache(false), gone_(gone) {}
    ~MortalCache() override { gone_.set_value(); }

private:
    std::promise<void>& gone_;
};

TEST(AreaCacheTest, AnAsynchronousCacheDiesOnceItsLoadHasRun)
{
    BaseAutoreleasePool pool;
    std::promise<void> gone;
    std::future<void> destroyed = gone.get_future();
    {
        BaseRef<MortalCache> cache = adoptRef(new MortalCache(gone));
        cache->updateWithCenter(46.5, 6.6, 20);
    }
    // The queue lets go of the operation after running it; nothing else
    // may still hold the cache then.
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace
