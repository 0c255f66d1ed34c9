#include "pelindor/aerodata/ObstaclesCache.h"

#include <cmath>

#include "pelindor/aerodata/ObstaclesLoader.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

BaseString kDidUpdateNotification("OBSTACLES_CACHE_DID_UPDATE_NOTIFICATION"_lit);
BaseString kObstaclesOnMapKey("obstaclesOnMap"_lit);
BaseString kAircraftAltitudeKey("aircraftAltKey"_lit);
BaseString kMaximumAltitudeDeltaKey("obstaclesAircraftMaxAltDelta"_lit);
BaseString* const kObservedKeys[] = {&kObstaclesOnMapKey, &kAircraftAltitudeKey, &kMaximumAltitudeDeltaKey};

constexpr double kSharedMinimumRadius = 20.0;

}  // namespace

BaseString* ObstaclesCache::didUpdateNotification() { return &kDidUpdateNotification; }

ObstaclesCache* ObstaclesCache::sharedCache()
{
    static std::atomic<ObstaclesCache*> shared {nullptr};
    return createSingleton(shared, [] { return new ObstaclesCache(kSharedMinimumRadius); });
}

ObstaclesCache::ObstaclesCache(double minimumRadius, BaseUserDefaults* store)
    : AreaCache(false)
    , store_(store ? store : BaseUserDefaults::standardUserDefaults(1))
    , loader_(new ObstaclesLoader(this, store_))
{
    retain(store_);
    if (minimumRadius > 0)
        setMinimumRadius(minimumRadius);
    for (BaseString* key : kObservedKeys)
        store_->addObserver(this, key);
    observing_ = true;
}

ObstaclesCache::~ObstaclesCache()
{
    stopObservingSettings();
    release(loader_);
    release(store_);
}

const char* ObstaclesCache::className() const { return "ObstaclesCache"; }

void ObstaclesCache::stopObservingSettings()
{
    if (!observing_)
        return;
    observing_ = false;
    for (BaseString* key : kObservedKeys)
        store_->removeObserver(this, key);
    loader_->stopObservingSettings();
}

void ObstaclesCache::setMapScale(double scale)
{
    if (scale == mapScale_.load())
        return;
    flush();
    mapScale_ = scale;
}

bool ObstaclesCache::loadItems(double latitude, double longitude, double radiusNM)
{
    const double radius = radiusNM == -1 ? loadedRadius() : radiusNM;
    BaseArray* rows = loader_->queryObstacles(latitude, longitude, radius, mapScale_.load());
    items()->addObjectsFromArray(loader_->decrypt(rows));
    return true;
}

void ObstaclesCache::didUpdate() { postUpdateNotification(&kDidUpdateNotification); }

void ObstaclesCache::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    if (BaseObject::areEqual(key, &kObstaclesOnMapKey)) {
        flush();
        if (store_->boolForKey(&kObstaclesOnMapKey))
            updateWithCenter(lastLatitude(), lastLongitude(), lastRadius());
    } else if (BaseObject::areEqual(key, &kAircraftAltitudeKey)) {
        const double altitude = store_->doubleForKey(&kAircraftAltitudeKey);
        if (std::fabs(altitude - reloadAltitude_) > kAltitudeReloadStep) {
            flush();
            updateWithCenter(lastLatitude(), lastLongitude(), lastRadius());
            reloadAltitude_ = altitude;
        }
    } else if (BaseObject::areEqual(key, &kMaximumAltitudeDeltaKey)) {
        flush();
        updateWithCenter(lastLatitude(), lastLongitude(), lastRadius());
    }
}
