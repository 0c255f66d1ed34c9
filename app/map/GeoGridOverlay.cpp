#include "app/map/GeoGridOverlay.h"

#include <cmath>

#include "app/map/GeoGridLabelCocoa.h"
#include "app/map/GeoGridManagerCocoa.h"
#include "app/map/GeoGridPlatformSources.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

std::string textOf(const BaseDictionary* item, const char* key)
{
    const BaseString* value = BaseDictionary::stringForCStringKey(item, key, nullptr);
    return value ? value->cString() : std::string();
}

}  // namespace

GeoGridOverlay::GeoGridOverlay(Ref<CALayer> parentLayer, double screenScale, GeoGridSources* sources,
                               AirspacesManagerGeoGrid* drawer)
{
    GeoGridSources* own = sources ? nullptr : new GeoGridPlatformSources();
    grid_ = new GeoGridManagerCocoa(std::move(parentLayer), screenScale, sources ? sources : own, drawer);
    BaseObject::release(own);
}

GeoGridOverlay::~GeoGridOverlay()
{
    grid_->clearAll();
    BaseObject::release(grid_);
}

void GeoGridOverlay::resetLastPosition() { grid_->resetLastPosition(); }

void GeoGridOverlay::clearAll() { grid_->clearAll(); }

void GeoGridOverlay::reloadCells(bool dropImages) { grid_->reloadCells(dropImages); }

void GeoGridOverlay::setCurrentAltitude(double feet)
{
    // Whole feet; an altitude that is no number (or none an aircraft
    // reaches) keeps the last one.
    if (std::isfinite(feet) && std::fabs(feet) < 1e6)
        AirspacesCache::sharedCache()->setCurrentAltitude(static_cast<int>(feet));
}

void GeoGridOverlay::updateVisibleArea(double longitude, double latitude, double scale, double centerX,
                                       double centerY, bool onlyIfMoved)
{
    BaseAutoreleasePool pool;
    grid_->updateVisibleArea(longitude, latitude, scale, centerX, centerY, onlyIfMoved);
}

void GeoGridOverlay::setLabelsRotation(double degrees)
{
    BaseAutoreleasePool pool;
    for (BaseObject* label : BaseArray::Iterator(grid_->allLabels()))
        static_cast<GeoGridLabelCocoa*>(label)->setRotation(static_cast<float>(degrees));
}

std::optional<std::vector<MapOverlayGrid::Airspace>> GeoGridOverlay::airspacesAtPoint(double latitude,
                                                                                        double longitude)
{
    BaseAutoreleasePool pool;
    GeoGridCell* cell = grid_->cellContaining(latitude, longitude);
    if (!cell)
        return std::nullopt;
    std::vector<Airspace> found;
    for (BaseObject* object : BaseArray::Iterator(cell->airspacesAtPoint(latitude, longitude))) {
        const auto* item = dynamic_cast<BaseDictionary*>(object);
        found.push_back({textOf(item, "zone_class"), textOf(item, "zone_name"), textOf(item, "zone_lower"),
                         textOf(item, "zone_upper")});
    }
    return found;
}
