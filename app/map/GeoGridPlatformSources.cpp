#include "app/map/GeoGridPlatformSources.h"

#include "app/aerodata/PlatformWaypointsCache.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"

GeoGridPlatformSources::GeoGridPlatformSources() : waypoints_(PlatformWaypointsCache::sharedCache()) {}

const char* GeoGridPlatformSources::className() const { return "GeoGridPlatformSources"; }

BaseArray* GeoGridPlatformSources::copyWaypointItems()
{
    return baseArrayFromNSArray(waypoints_->getFilteredPoints().get());
}
