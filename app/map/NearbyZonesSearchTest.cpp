/*
 * Drives the zone search with a scripted map, and checks how waypoints are sorted into lists by
 * type. The test's thread plays the main thread: it makes the requests, lets reloads finish with
 * releaseSearch() and runs the queued tasks in runMainUntilIdle(). A reload blocks until a release
 * is available and a waited redraw blocks until its task has run, so a search test that omits
 * either step hangs. The waypoint test uses no threads.
 */
#include "app/map/NearbyZonesSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "app/map/VisibleWaypoints.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// A map whose main thread is the test's: tasks queue until the test runs
// them, and each zone reload waits until the test lets it finish.
class FakeMap : public NearbyZonesSearch::Host {
public:
    void mapCentre(double& longitude, double& latitude) override
    {
        longitude = centre.first;
        latitude = centre.second;
    }
    void updateZonesCacheForLon(double longitude, double latitude) override
    {
        std::unique_lock<std::mutex> guard(lock_);
        searchedCentres.push_back({longitude, latitude});
        searching_ = true;
        changed_.notify_all();
        // Releases are counted, so one given before the reload starts is not lost; each reload
        // uses up one.
        changed_.wait(guard, [this] { return releasedSearches_ > 0; });
        --releasedSearches_;
        searching_ = false;
    }
    void mySetNeedsDisplay() override { ++redraws; }
    // With wait set, the caller must be a search thread: the test's thread is the one that runs
    // the queue and would block on itself.
    void performOnMainThread(std::function<void()> task, bool wait) override
    {
        // Shared, because a call that does not wait returns before the task has run.
        auto done = std::make_shared<bool>(false);
        {
            std::lock_guard<std::mutex> guard(lock_);
            tasks_.push_back([task, done, this] {
                // Run before lock_ is taken, as the task may start a search whose thread needs
                // that lock.
                task();
                // The flag is set under the lock the waiter checks it with, so the wake-up cannot
                // fall between its check and its sleep.
                std::lock_guard<std::mutex> inner(lock_);
                *done = true;
                changed_.notify_all();
            });
            changed_.notify_all();
        }
        if (wait) {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [&done] { return *done; });
        }
    }

    void waitUntilSearching()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return searching_; });
    }
    void releaseSearch()
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++releasedSearches_;
        changed_.notify_all();
    }
    // Runs the main thread's tasks until the searches are over and none is left.
    void runMainUntilIdle(NearbyZonesSearch& search)
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard(lock_);
                // A finished thread says nothing: look again every few milliseconds.
                changed_.wait_for(guard, std::chrono::milliseconds(5), [this] { return !tasks_.empty(); });
                if (!tasks_.empty()) {
                    task = std::move(tasks_.front());
                    tasks_.pop_front();
                }
            }
            if (task)
                task();
            else if (search.idle() && !search.zoneRefreshInProgress()) {
                std::lock_guard<std::mutex> guard(lock_);
                // A search may have queued its last task between the timed wait and the idle
                // check, so the queue is looked at once more before returning.
                if (tasks_.empty())
                    return;
            }
        }
    }

    std::pair<double, double> centre {6.1, 46.2};
    std::vector<std::pair<double, double>> searchedCentres;
    // Changed only by tasks run on the test's thread, so it needs no lock.
    int redraws = 0;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool searching_ = false;
    int releasedSearches_ = 0;
};

TEST(NearbyZonesSearchTest, TenRequestsDuringASearchGiveExactlyOneMoreSearch)
{
    FakeMap map;
    // Declared after the map, so it is destroyed first and joins its threads while the map still
    // exists.
    NearbyZonesSearch search(&map);
    search.findNearbyZones();
    map.waitUntilSearching();
    map.centre = {7.5, 47.0};
    for (int i = 0; i < 10; ++i)
        search.findNearbyZones();
    EXPECT_TRUE(search.shouldRefreshZones());
    // One release is for the running reload and one for the search that follows. The follow-up
    // reads the centre when its queued request runs, hence 7.5 and 47.0, and clears the flag, so
    // no third search comes.
    map.releaseSearch();
    map.releaseSearch();
    map.runMainUntilIdle(search);
    ASSERT_EQ(map.searchedCentres.size(), 2u);
    EXPECT_EQ(map.searchedCentres[0], std::make_pair(6.1, 46.2));
    EXPECT_EQ(map.searchedCentres[1], std::make_pair(7.5, 47.0)) << "the centre of the later request";
    EXPECT_EQ(map.redraws, 2);
    EXPECT_FALSE(search.zoneRefreshInProgress());
}

TEST(NearbyZonesSearchTest, ARequestAfterASearchStartsANewOne)
{
    FakeMap map;
    NearbyZonesSearch search(&map);
    for (int round = 1; round <= 3; ++round) {
        // Given ahead of the request, so the reload passes without waiting. Each round ends with
        // the search idle, so the next request starts a thread instead of raising the flag.
        map.releaseSearch();
        search.findNearbyZones();
        map.runMainUntilIdle(search);
        EXPECT_EQ(map.searchedCentres.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(map.redraws, round);
    }
    EXPECT_FALSE(search.shouldRefreshZones());
}

TEST(NearbyZonesSearchTest, TheZoneLockIsHeldDuringTheReload)
{
    FakeMap map;
    NearbyZonesSearch search(&map);
    search.findNearbyZones();
    // Once this returns the search thread is inside the reload, which runs under dbLock_, so the
    // try_lock below has to fail.
    map.waitUntilSearching();
    EXPECT_FALSE(search.dbLock().try_lock()) << "a tap finds the zones busy";
    map.releaseSearch();
    map.runMainUntilIdle(search);
    ASSERT_TRUE(search.dbLock().try_lock());
    search.dbLock().unlock();
}

Ref<NSMutableDictionary> waypoint(long long type, long long weight)
{
    auto record = NSMutableDictionary::dictionaryWithCapacity(2);
    record->setObject(NSNumber::numberWithLongLong(type), NSString::stringWithUTF8String("waypoint_type"));
    record->setObject(NSNumber::numberWithLongLong(weight), NSString::stringWithUTF8String("weight"));
    return record;
}

TEST(VisibleWaypointsTest, WaypointsAreListedByTypeHeaviestFirst)
{
    auto all = NSMutableArray::arrayWithCapacity(0);
    // Pairs of type and weight. Type 1 comes in the order 5, 9, 7 to show the sorting; 31 is a
    // type with a list, 40 and -1 are not.
    const std::pair<long long, long long> records[] = {{1, 5}, {1, 9}, {12, 3}, {40, 9}, {-1, 9}, {31, 1}, {1, 7}};
    for (const auto& [type, weight] : records)
        all->addObject(waypoint(type, weight));
    VisibleWaypoints visible;
    visible.sortVisibleWaypoints(all.get());
    const auto weights = [&visible](int type) {
        std::vector<long long> result;
        const NSArray* list = visible.listForType(type);
        for (std::size_t i = 0; i < list->count(); ++i) {
            Ref<NSObject> item = list->objectAtIndex(i);
            auto* number = dynamic_cast<NSNumber*>(
                dynamic_cast<NSDictionary*>(item.get())->objectForKey(NSString::stringWithUTF8String("weight").get()).get());
            result.push_back(number->longLongValue());
        }
        return result;
    };
    EXPECT_EQ(weights(1), (std::vector<long long> {9, 7, 5}));
    EXPECT_EQ(weights(12), (std::vector<long long> {3}));
    EXPECT_EQ(weights(31), (std::vector<long long> {1}));
    std::size_t listed = 0;
    // Three waypoints of type 1 and one each of types 12 and 31 make the 5 expected.
    for (int type = 0; type < VisibleWaypoints::kTypeCount; ++type)
        listed += visible.listForType(type)->count();
    EXPECT_EQ(listed, 5u) << "types 40 and -1 are in no list";
    EXPECT_EQ(visible.listForType(40)->count(), 0u);

    // A null array counts as an empty update: the lists are cleared, not left as they were.
    visible.sortVisibleWaypoints(nullptr);
    EXPECT_EQ(visible.listForType(1)->count(), 0u) << "a new update empties the lists";
}

} // namespace
