#include "pelindor/maprender/GeoGridCacheSources.h"

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/ObstaclesCache.h"
#include "pelindor/aerodata/WaypointsCache.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

bool setting(const char* key)
{
    return BaseUserDefaults::standardUserDefaults(1)->boolForKey(BaseString::stringWithCString(key));
}

}  // namespace

GeoGridCacheSources::GeoGridCacheSources() : airspaces_(AirspacesCache::sharedCache()) {}

const char* GeoGridCacheSources::className() const { return "GeoGridCacheSources"; }

BaseArray* GeoGridCacheSources::copyWaypointItems() { return WaypointsCache::sharedCache()->copyItems(); }

BaseArray* GeoGridCacheSources::copyWeatherStationItems() { return WeatherStationsCache::sharedCache()->copyItems(); }

BaseArray* GeoGridCacheSources::copyObstacleItems() { return ObstaclesCache::sharedCache()->copyItems(); }

BaseArray* GeoGridCacheSources::copyFilteredAirspaceItems() { return airspaces_->copyFilteredItems(); }

bool GeoGridCacheSources::airspaceLabelsEnabled() { return airspaces_->labelsEnabled(); }

void GeoGridCacheSources::flushAirspacePolygons() { airspaces_->flushPolygonCache(); }

bool GeoGridCacheSources::weatherOnMap() { return setting("weatherOnMap"); }

bool GeoGridCacheSources::obstaclesOnMap() { return setting("obstaclesOnMap"); }

void GeoGridCacheSources::updateAirspaces(double latitude, double longitude, double radiusNM)
{
    airspaces_->updateWithCenter(latitude, longitude, radiusNM);
}

void GeoGridCacheSources::updateWeatherStations(double latitude, double longitude, double radiusNM)
{
    WeatherStationsCache::sharedCache()->updateWithCenter(latitude, longitude, radiusNM);
}

void GeoGridCacheSources::updateObstacles(double latitude, double longitude, double radiusNM, double mapScale)
{
    ObstaclesCache* cache = ObstaclesCache::sharedCache();
    cache->setMapScale(mapScale);
    cache->updateWithCenter(latitude, longitude, radiusNM);
}
