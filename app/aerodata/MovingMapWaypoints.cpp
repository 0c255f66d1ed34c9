#include "app/aerodata/MovingMapWaypoints.h"

#include <atomic>

#include "platform/foundation/NSMutableArray.h"

namespace {

// Until the map is there: nothing nearby, and nothing to redraw.
class NoMap : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
};

std::atomic<MovingMapWaypoints*> installed {nullptr};

} // namespace

MovingMapWaypoints* MovingMapWaypoints::shared()
{
    static NoMap standIn;
    MovingMapWaypoints* map = installed.load();
    return map ? map : &standIn;
}

void MovingMapWaypoints::setShared(MovingMapWaypoints* map) { installed = map; }
