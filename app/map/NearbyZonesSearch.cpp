/*
 * A request either raises a flag or starts a thread, and the thread decides at its end whether
 * another round is due. The running flag covers the reload only, so a new thread may start while
 * the previous one still waits for its redraw. The worker list keeps each thread until it is
 * joined, as a std::thread must not be destroyed while joinable.
 */
#include "app/map/NearbyZonesSearch.h"

NearbyZonesSearch::~NearbyZonesSearch()
{
    std::lock_guard<std::mutex> guard(workersLock_);
    for (Worker& worker : workers_)
        worker.thread.join();
}

void NearbyZonesSearch::findNearbyZones()
{
    if (zoneRefreshInProgress_.load()) {
        shouldRefreshZones_.store(true);
        return;
    }
    zoneRefreshInProgress_.store(true);
    shouldRefreshZones_.store(false);
    double longitude = 0, latitude = 0;
    host_->mapCentre(longitude, latitude);
    // Must come before the guard below, since joinFinished() takes the same non-recursive
    // workersLock_.
    joinFinished();
    // Shared with the thread, because the Worker entry moves when the vector grows or erases.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> guard(workersLock_);
    workers_.push_back({std::thread([this, longitude, latitude, finished] {
                            _findNearbyZones(longitude, latitude);
                            finished->store(true);
                        }),
                        finished});
}

void NearbyZonesSearch::_findNearbyZones(double longitude, double latitude)
{
    {
        std::lock_guard<std::mutex> guard(dbLock_);
        host_->updateZonesCacheForLon(longitude, latitude);
        zoneRefreshInProgress_.store(false);
    }
    host_->performOnMainThread([this] { host_->mySetNeedsDisplay(); }, true);
    // Cleared before the redraw and tested after it: a request in between
    // either started its own search or set the flag read here.
    if (shouldRefreshZones_.load())
        host_->performOnMainThread([this] { findNearbyZones(); }, false);
}

bool NearbyZonesSearch::idle()
{
    std::lock_guard<std::mutex> guard(workersLock_);
    for (const Worker& worker : workers_)
        if (!worker.finished->load())
            return false;
    return true;
}

void NearbyZonesSearch::joinFinished()
{
    std::lock_guard<std::mutex> guard(workersLock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            // Setting finished is the last thing the thread's function does, so this join hardly
            // waits.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}
