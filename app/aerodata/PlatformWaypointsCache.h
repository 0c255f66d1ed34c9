#pragma once

#include <atomic>

#include "app/aerodata/NearbyWaypointsSearch.h"
#include "app/aerodata/PlatformAreaCache.h"

// The map's waypoints around the aircraft: loaded through the waypoint
// databases' masked search, with a second list that follows the user's type
// mask when hidden types are loaded too ("enableHiddenPointsSelection").
class PlatformWaypointsCache : public PlatformAreaCache {
public:
    static constexpr int kAllTypesMask = 0x3ffffff;

    // The map's cache, made on first use with the mask "filteredMask"; it
    // searches the shared waypoint databases.
    static PlatformWaypointsCache* sharedCache();

    PlatformWaypointsCache() = default;

    // A different mask is stored and the cache flushed.
    void setWaypointsMask(int mask);
    [[nodiscard]] int waypointsMask() const noexcept { return waypointsMask_.load(); }
    // The search the loads go through (not owned); none loads nothing.
    void setNearbySearch(NearbyWaypointsSearch* search) noexcept { nearbySearch_.store(search); }
    [[nodiscard]] NearbyWaypointsSearch* nearbySearch() const noexcept { return nearbySearch_.load(); }
    // A copy of the filtered list; waits for a running load.
    [[nodiscard]] Ref<NSArray> getFilteredPoints();

protected:
    bool updateCacheForLat(double latitude, double longitude, double radius) override;
    void cacheDidUpdate() override;
    Ref<NSString> topoKey() const override;

private:
    static bool hiddenPointsSelectable();

    std::atomic<int> waypointsMask_{0};
    std::atomic<NearbyWaypointsSearch*> nearbySearch_{nullptr};
    Ref<NSMutableArray> filteredPoints_;
};
