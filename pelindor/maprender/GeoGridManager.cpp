#include "pelindor/maprender/GeoGridManager.h"

#include <cmath>
#include <cstring>

#include "pelindor/maprender/AirspacesManagerGeoGrid.h"
#include "pelindor/maprender/GeoGridCacheSources.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "pelindor/maprender/GeoGridLabel.h"
#include "pelindor/maprender/NotamsDrawHelper.h"
#include "pelindor/maprender/ObstaclesDrawHelper.h"
#include "pelindor/maprender/RenderCellOperation.h"
#include "pelindor/maprender/ToponymImage.h"
#include "pelindor/maprender/WeatherStationsDrawHelper.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/operation/BaseOperationQueue.h"

namespace {

const char* const kObservedNames[] = {
    "AIRSPACES_CACHE_DID_UPDATE_NOTIFICATION",  "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION",
    "WAYPOINTS_CACHE_DID_UPDATE_NOTIFICATION",  "LABELS_CACHE_DID_UPDATE_NOTIFICATION",
    "OBSTACLES_CACHE_DID_UPDATE_NOTIFICATION",  "STATIONS_CACHE_DID_UPDATE_NOTIFICATION",
    "OBSTACLES_DRAW_SETTING_CHANGED_NOTIFICATION",
};

bool nameIs(const BaseString* name, const char* text) { return name && std::strcmp(name->cString(), text) == 0; }

}  // namespace

GeoGridManager::GeoGridManager(GeoGridSources* sources, AirspacesManagerGeoGrid* drawer)
{
    // The cells' draw helpers observe the settings store: made here, on the
    // main thread, never first by the render worker.
    NotamsDrawHelper::createSharedHelper();
    WeatherStationsDrawHelper::sharedHelper();
    ObstaclesDrawHelper::sharedHelper();
    sources_ = sources ? retain(sources) : new GeoGridCacheSources();
    airspaceDrawer_ = drawer ? retain(drawer) : new AirspacesManagerGeoGrid();
    cells_ = new BaseDictionary();
    labels_ = new BaseDictionary();
    renderQueue_ = new BaseOperationQueue(0);
    BaseAutoreleasePool pool;
    for (const char* name : kObservedNames)
        NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString(name));
}

GeoGridManager::~GeoGridManager()
{
    NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
    release(renderQueue_);
    release(cells_);
    release(labels_);
    release(airspaceDrawer_);
    release(sources_);
}

BaseArray* GeoGridManager::waypointItems() { return sources_->copyWaypointItems(); }

BaseArray* GeoGridManager::airspaceItems() { return sources_->copyFilteredAirspaceItems(); }

void GeoGridManager::emptyHook() {}

GeoGridCell* GeoGridManager::createCell(BaseString* key) { return new GeoGridCell(key, this); }

GeoGridLabel* GeoGridManager::createLabel(ToponymImage* raster)
{
    auto* label = new GeoGridLabel(raster);
    label->setGeoPosition(raster->latitude(), raster->longitude());
    return label;
}

void GeoGridManager::setCellSize(double width, double height)
{
    cellWidth_ = width;
    cellHeight_ = height;
}

BaseString* GeoGridManager::cellKey(double originLongitude, double originLatitude)
{
    return BaseString::stringWithFormat("%.04f_%.04f", originLongitude, originLatitude);
}

BaseObject* GeoGridManager::handleRequest(BaseString* name, BaseObject*, BaseObject*)
{
    resetLastPosition();
    if (nameIs(name, "LABELS_CACHE_DID_UPDATE_NOTIFICATION"))
        return nullptr;
    if (nameIs(name, "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION"))
        clearAll();
    else if (nameIs(name, "OBSTACLES_DRAW_SETTING_CHANGED_NOTIFICATION") || nameIs(name, "STATIONS_CACHE_DID_UPDATE_NOTIFICATION"))
        reloadCells(true);
    else
        reloadCells(false);
    return nullptr;
}

void GeoGridManager::resetLastPosition()
{
    lastLongitude_ = 0;
    lastLatitude_ = 0;
}

void GeoGridManager::updateVisibleArea(double longitude, double latitude, double scale, double cx, double cy,
                                       bool onlyIfMoved)
{
    const double l = std::sqrt(cx * cx + cy * cy);
    const BaseRect viewSquare {cx - l, cy - l, 2 * l, 2 * l};
    const double k = std::cos(latitude * M_PI / 180.0);
    const double deltaLon = cx / scale / (k * 60) * 1.2, deltaLat = cy / scale / 60 * 1.2;
    const double minLon = longitude - deltaLon, maxLon = longitude + deltaLon;
    const double minLat = latitude - deltaLat, maxLat = latitude + deltaLat;
    const double w = cellWidth_ / scale / 60, h = cellHeight_ / scale / 60;
    const double p = scale * 60, q = p * k;

    if (!hasLastScale_ || scale != lastScale_) {
        clearAll();
        lastScale_ = scale;
        hasLastScale_ = true;
    } else if (onlyIfMoved && pointsEqual({longitude, latitude}, {lastLongitude_, lastLatitude_})) {
        return;
    }
    lastLongitude_ = longitude;
    lastLatitude_ = latitude;

    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    BaseAutoreleasePool outerPool;
    BaseArray* unaccounted = cells_->allKeys();

    const double firstColumn = std::floor(minLon / w) * w;
    const double firstRow = std::floor(minLat / h) * h;
    for (double v = firstColumn; v < maxLon; v += w) {
        const double a = v + w;
        if (firstRow >= maxLat)
            continue;
        for (double b = firstRow;; ) {
            const double c = b + h;
            BaseAutoreleasePool pool;
            if (!(v > maxLon || minLon > a || minLat > c || maxLat < b)) {
                const double x = cx + q * (v - longitude);
                const double y = cy + p * (latitude - c);
                const BaseRect pixel {x, y, cx + q * (a - longitude) - x, cy + p * (latitude - b) - y};
                if (rectIntersectsRect(pixel, viewSquare)) {
                    BaseString* key = cellKey(v, b);
                    if (auto* cell = dynamic_cast<GeoGridCell*>(cells_->objectForKey(key))) {
                        unaccounted->removeObject(key);
                        cell->setPixelRect(pixel.x, pixel.y, pixel.width, pixel.height);
                    } else {
                        GeoGridCell* created = createCell(key);
                        cells_->setObjectForKey(created, key);
                        created->setScale(scale);
                        created->setGeoRect({v, b, a - v, c - b});
                        created->setPixelRect(pixel.x, pixel.y, pixel.width, pixel.height);
                        queueRender(created);
                        release(created);
                    }
                }
            }
            if (!(c < maxLat))
                break;
            b = c;
        }
    }

    for (BaseArray::ConstIterator it(unaccounted); it; it.next()) {
        auto* key = static_cast<BaseString*>(it.object());
        if (auto* cell = dynamic_cast<GeoGridCell*>(cells_->objectForKey(key)))
            cell->cancel();
        cells_->removeObjectForKey(key);
    }

    const double r = cy / scale;
    sources_->updateAirspaces(latitude, longitude, 3 * r);
    if (sources_->weatherOnMap())
        sources_->updateWeatherStations(latitude, longitude, 3 * r);
    if (sources_->obstaclesOnMap())
        sources_->updateObstacles(latitude, longitude, 5 * r, lastScale_);

    updateLabels(longitude, latitude, p, k, cx, cy, viewSquare, scale);
}

void GeoGridManager::updateLabels(double longitude, double latitude, double pointsPerDegree, double cosLatitude,
                                  double cx, double cy, const BaseRect& viewSquare, double scale)
{
    BaseArray* unaccounted = labels_->allKeys();
    BaseArray* rasters = airspaceDrawer_->labelRasters();
    if (sources_->airspaceLabelsEnabled() && static_cast<float>(scale / 1852.0) > kLabelsMinimumScale) {
        const double q = pointsPerDegree * cosLatitude;
        for (BaseArray::ConstIterator it(rasters); it; it.next()) {
            auto* raster = dynamic_cast<ToponymImage*>(it.object());
            if (!raster || !raster->key())
                continue;
            const BasePoint point {cx + q * (raster->longitude() - longitude),
                                   cy + pointsPerDegree * (latitude - raster->latitude())};
            if (!rectContainsPoint(viewSquare, point))
                continue;
            auto* label = dynamic_cast<GeoGridLabel*>(labels_->objectForKey(raster->key()));
            if (!label) {
                label = createLabel(raster);
                labels_->setObjectForKey(label, raster->key());
                release(label);
            }
            label->setPixelPosition(point.x, point.y);
            unaccounted->removeObject(raster->key());
        }
    }
    for (BaseArray::ConstIterator it(unaccounted); it; it.next()) {
        auto* key = static_cast<BaseString*>(it.object());
        if (auto* label = dynamic_cast<GeoGridLabel*>(labels_->objectForKey(key)))
            label->detach();
        labels_->removeObjectForKey(key);
    }
}

void GeoGridManager::clearAll()
{
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    BaseAutoreleasePool pool;
    sources_->flushAirspacePolygons();
    renderQueue_->cancelAllOperations();
    for (BaseObject* cell : BaseArray::Iterator(cells_->allValues()))
        static_cast<GeoGridCell*>(cell)->cancel();
    for (BaseObject* label : BaseArray::Iterator(labels_->allValues()))
        static_cast<GeoGridLabel*>(label)->detach();
    cells_->removeAllObjects();
    labels_->removeAllObjects();
}

void GeoGridManager::reloadCells(bool invalidate)
{
    BaseAutoreleasePool pool;
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    renderQueue_->cancelAllOperations();
    for (BaseObject* object : BaseArray::Iterator(cells_->allValues())) {
        auto* cell = static_cast<GeoGridCell*>(object);
        if (invalidate)
            cell->invalidateImage();
        queueRender(cell);
    }
}

BaseArray* GeoGridManager::allLabels()
{
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    return labels_->allValues();
}

GeoGridCell* GeoGridManager::cellContaining(double latitude, double longitude)
{
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    for (BaseObject* object : BaseArray::Iterator(cells_->allValues())) {
        auto* cell = static_cast<GeoGridCell*>(object);
        if (rectContainsPoint(cell->geoRect(), {longitude, latitude}))
            return autorelease(retain(cell));
    }
    return nullptr;
}

GeoGridCell* GeoGridManager::cellForKey(const BaseString* key)
{
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    return dynamic_cast<GeoGridCell*>(cells_->objectForKey(key));
}

BaseArray* GeoGridManager::cellKeys()
{
    std::lock_guard<std::recursive_mutex> guard(gridLock_);
    return cells_->allKeys();
}

void GeoGridManager::queueRender(GeoGridCell* cell)
{
    auto* operation = autorelease(new RenderCellOperation(cell));
    renderQueue_->addOperation(operation, 0);
}
