#include "pelindor/aerodata/WaypointsCache.h"

#include "pelindor/aerodata/WaypointTypes.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

const char* const kMaskKey = "map_settings_waypoints_mask";
const char* const kPavedKey = "map_settings_paved_runway_only";
const char* const kMinimumLengthKey = "map_settings_min_runway_length";

bool isPaved(int surface) { return surface == 1 || surface == 2; }

} // namespace

WaypointsCache* WaypointsCache::sharedCache()
{
    static std::atomic<WaypointsCache*> shared {nullptr};
    return createSingleton(shared, [] { return new WaypointsCache(200); });
}

BaseString* WaypointsCache::startUpdateNotification()
{
    return BaseString::constantString("WAYPOINTS_CACHE_START_UPDATE_NOTIFICATION");
}

BaseString* WaypointsCache::didUpdateNotification()
{
    return BaseString::constantString("WAYPOINTS_CACHE_DID_UPDATE_NOTIFICATION");
}

WaypointsCache::WaypointsCache(double minimumRadius, BaseUserDefaults* settings)
    : AreaCache(false), settings_(settings ? settings : BaseUserDefaults::standardUserDefaults(1)), loader_(nullptr)
{
    retain(settings_);
    BaseAutoreleasePool pool;
    for (const char* key : {kMaskKey, kPavedKey, kMinimumLengthKey})
        settings_->addObserver(this, BaseString::stringWithCString(key));
    loader_ = new WaypointsLoader(this);
    BaseString* maskKey = BaseString::stringWithCString(kMaskKey);
    if (!settings_->hasValueForKey(maskKey)) {
        settings_->setIntegerForKey(kDefaultWaypointsMask, maskKey);
        settings_->synchronize();
    }
    readSettings();
    if (minimumRadius > 0)
        setMinimumRadius(minimumRadius);
}

WaypointsCache::~WaypointsCache()
{
    BaseAutoreleasePool pool;
    for (const char* key : {kMaskKey, kPavedKey, kMinimumLengthKey})
        settings_->removeObserver(this, BaseString::stringWithCString(key));
    release(loader_);
    release(settings_);
}

const char* WaypointsCache::className() const { return "WaypointsCache"; }

void WaypointsCache::readSettings()
{
    BaseAutoreleasePool pool;
    waypointsMask_ = settings_->integerForKeyWithDefault(BaseString::stringWithCString(kMaskKey),
                                                          kDefaultWaypointsMask);
    pavedRunwayOnly_ = settings_->boolForKey(BaseString::stringWithCString(kPavedKey));
    minimumRunwayLength_ = settings_->integerForKey(BaseString::stringWithCString(kMinimumLengthKey));
}

void WaypointsCache::didChangeValueForKey(BaseString*, BaseObject*, int, BaseObject*)
{
    readSettings();
    static_cast<void>(flush());
    updateWithCenter(lastLatitude(), lastLongitude(), lastRadius());
}

bool WaypointsCache::loadItems(double latitude, double longitude, double radiusNM)
{
    BaseAutoreleasePool pool;
    postUpdateNotification(startUpdateNotification());
    if (radiusNM == -1)
        radiusNM = loadedRadius();
    auto* rows = new (0) BaseArray();
    loader_->loadWaypointsInArea(latitude, longitude, radiusNM, waypointsMask(), rows);
    filterByRunways(rows);
    items()->addObjectsFromArray(rows);
    return true;
}

void WaypointsCache::didUpdate() { postUpdateNotification(didUpdateNotification()); }

void WaypointsCache::filterByRunways(BaseArray* rows)
{
    const bool paved = pavedRunwayOnly_.load();
    const int minimumLength = minimumRunwayLength_.load();
    if (!paved && minimumLength < 1)
        return;
    auto* kept = new (0) BaseArray();
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        BaseAutoreleasePool rowPool;
        auto* row = static_cast<BaseDictionary*>(it.object());
        bool keep = row->intForCStringKey("waypoint_type", 0) != WaypointTypeAerodrome;
        if (!keep && !(minimumLength >= 1 && row->intForCStringKey("main_runway_orientation", 0) == 0)) {
            BaseArray* runways = loader_->runwaysForWaypoint(row->stringForCStringKey("waypoint_id", nullptr));
            for (BaseArray::ConstIterator runway(runways); runway && !keep; runway.next()) {
                auto* values = static_cast<BaseDictionary*>(runway.object());
                keep = (!paved || isPaved(values->intForCStringKey("sfc_ty", 0))) &&
                       values->intForCStringKey("len_ft", 0) >= minimumLength;
            }
        }
        if (keep)
            kept->addObject(row);
    }
    rows->removeAllObjects();
    rows->addObjectsFromArray(kept);
}
