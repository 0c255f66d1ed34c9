#include "pelindor/weather/WeatherStationsCache.h"

#include <mutex>

#include "pelindor/weather/WeatherSource.h"
#include "pelindor/weather/WeatherStationsLoader.h"
#include "qlx/core/BaseArray.h"

WeatherStationsCache* WeatherStationsCache::sharedCache()
{
    static WeatherStationsCache* cache = new WeatherStationsCache();
    return cache;
}

WeatherStationsCache::WeatherStationsCache() : AreaCache(true), loader_(nullptr)
{
    setMinimumRadius(kMinimumRadiusNM);
    loader_ = new WeatherStationsLoader(this);
}

WeatherStationsCache::~WeatherStationsCache() { release(loader_); }

const char* WeatherStationsCache::className() const { return "WeatherStationsCache"; }

bool WeatherStationsCache::loadItems(double latitude, double longitude, double radiusNM)
{
    std::lock_guard<std::recursive_mutex> guard(cacheLock());
    items()->addObjectsFromArray(loader_->loadStationsInArea(latitude, longitude, radiusNM));
    return true;
}

void WeatherStationsCache::didUpdate() { postUpdateNotification(&kStationsCacheDidUpdateNotification); }
