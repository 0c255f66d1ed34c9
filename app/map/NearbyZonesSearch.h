// NearbyZonesSearch: reloads the airspace zones around the map centre on a
// thread of its own, one search at a time; requests that come during a
// search are folded into one more search after it. Requests come on the
// main thread; the flags are atomic, and each search takes the centre of its
// request by value.
//
// Each search: under the zone lock reload the zones, clear the running flag,
// redraw the map on the main thread and wait for it, then, when a request
// came meanwhile, ask for the next search on the main thread without
// waiting. The searches' threads are joined once finished, and all of them
// when the search object goes, which must not happen while one waits for the
// main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NearbyZonesSearch {
public:
    // What a search needs of the map.
    class Host {
    public:
        virtual ~Host() = default;
        // The map centre (main thread).
        virtual void mapCentre(double& longitude, double& latitude) = 0;
        // Reloads the zones around the position, on the search thread.
        virtual void updateZonesCacheForLon(double longitude, double latitude) = 0;
        // The map's redraw (main thread).
        virtual void mySetNeedsDisplay() = 0;
        // Runs the task on the main thread, waiting for it or not.
        virtual void performOnMainThread(std::function<void()> task, bool wait) = 0;
    };

    explicit NearbyZonesSearch(Host* host) : host_(host) {}
    ~NearbyZonesSearch();
    NearbyZonesSearch(const NearbyZonesSearch&) = delete;
    NearbyZonesSearch& operator=(const NearbyZonesSearch&) = delete;

    // Main thread: starts a search, or marks one more to follow the running one.
    void findNearbyZones();
    // The zone lock, which a tap on the map only tries.
    std::mutex& dbLock() { return dbLock_; }
    bool zoneRefreshInProgress() const { return zoneRefreshInProgress_.load(); }
    bool shouldRefreshZones() const { return shouldRefreshZones_.load(); }
    // No search thread is left running.
    bool idle();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void _findNearbyZones(double longitude, double latitude);
    void joinFinished();

    Host* host_;
    std::atomic<bool> zoneRefreshInProgress_ {false};
    std::atomic<bool> shouldRefreshZones_ {false};
    std::mutex dbLock_;
    std::mutex workersLock_;
    std::vector<Worker> workers_;
};
