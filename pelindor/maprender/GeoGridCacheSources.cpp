/*
 * Answers the map grid's questions by passing each one on to a shared cache or the settings store,
 * and keeps no items or settings of its own. The constructor fetches the caches held as members,
 * and item arrays go back to the caller just as the cache returned them.
 */
#include "pelindor/maprender/GeoGridCacheSources.h"

#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/ObstaclesCache.h"
#include "pelindor/aerodata/WaypointsCache.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"

namespace {

// Reads the store on each call, so a changed setting counts from the next question on.
bool setting(const char* key)
{
    return BaseUserDefaults::standardUserDefaults(1)->boolForKey(BaseString::stringWithCString(key));
}

// The caches' loaders post through the main event loop while they hold their
// cache's lock: the loop is made before the first cache, or a loader would
// make it, taking the singletons' lock, under its own.
AirspacesCache* firstCacheAfterMainLoop()
{
    BaseEventLoop::mainLoop();
    return AirspacesCache::sharedCache();
}

}  // namespace

// Members are initialised in the order of their declaration, and airspaces_ is declared first, so
// the main loop exists before any of the three caches is asked for. Declaring another cache ahead
// of it would undo that.
GeoGridCacheSources::GeoGridCacheSources()
    : airspaces_(firstCacheAfterMainLoop()),
      obstacles_(ObstaclesCache::sharedCache()),
      stations_(WeatherStationsCache::sharedCache())
{
}

const char* GeoGridCacheSources::className() const { return "GeoGridCacheSources"; }

BaseArray* GeoGridCacheSources::copyWaypointItems() { return WaypointsCache::sharedCache()->copyItems(); }

BaseArray* GeoGridCacheSources::copyWeatherStationItems() { return stations_->copyItems(); }

BaseArray* GeoGridCacheSources::copyObstacleItems() { return obstacles_->copyItems(); }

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
    stations_->updateWithCenter(latitude, longitude, radiusNM);
}

void GeoGridCacheSources::updateObstacles(double latitude, double longitude, double radiusNM, double mapScale)
{
    // The scale goes in first, so that the update starts with the scale passed along with this
    // centre.
    obstacles_->setMapScale(mapScale);
    obstacles_->updateWithCenter(latitude, longitude, radiusNM);
}
