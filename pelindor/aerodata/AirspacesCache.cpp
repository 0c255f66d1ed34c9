#include "pelindor/aerodata/AirspacesCache.h"

#include <cstdlib>

#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/aerodata/AirspacesLoader.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/operation/BaseOperation.h"

namespace {

BaseString kDidUpdateNotification("AIRSPACES_CACHE_DID_UPDATE_NOTIFICATION"_lit);
BaseString kMaskKey("zonesFilteredMask"_lit);
BaseString kAltitudeKey("zonesAlt"_lit);
// The message of a queued refilter.
const char* const kFilterMessage = "refilter";

uint32_t maskWithoutGliderProhibited(uint32_t mask) { return mask & ~AirspaceClassFilter::kGliderProhibitedBit; }

// "source:id": ids are only unique within one database.
BaseString* polygonKey(BaseDictionary* zone)
{
    BaseString* id = zone->stringForCStringKey("id", nullptr);
    BaseString* source = zone->stringForCStringKey("zone_source", nullptr);
    if (!id)
        return nullptr;
    return BaseString::stringWithFormat("%s:%s", source ? source->cString() : "", id->cString());
}

} // namespace

BaseString* AirspacesCache::didUpdateNotification() { return &kDidUpdateNotification; }

AirspacesCache* AirspacesCache::sharedCache()
{
    static std::atomic<AirspacesCache*> shared {nullptr};
    return createSingleton(shared, [] { return new AirspacesCache(false, false, kSharedMinimumRadius); });
}

AirspacesCache::AirspacesCache(bool synchronous, bool privateMode, double minimumRadiusNM, BaseUserDefaults* settings)
    : AreaCache(synchronous)
    , privateMode_(privateMode)
    , settings_(settings ? settings : BaseUserDefaults::standardUserDefaults(1))
    , filteredItems_(new BaseArray())
    , polygonCache_(new BaseDictionary())
{
    retain(settings_);
    altitudeFilter_ = settings_->integerForKey(&kAltitudeKey);
    if (!settings_->hasValueForKey(&kMaskKey)) {
        settings_->setIntegerForKey(static_cast<int>(AirspaceClassFilter::kDefaultMask), &kMaskKey);
        settings_->synchronize();
    }
    classMask_ = maskWithoutGliderProhibited(static_cast<uint32_t>(settings_->integerForKey(&kMaskKey)));
    runFilter(true, false);
    startObservingSettings();
    if (minimumRadiusNM > 0)
        setMinimumRadius(minimumRadiusNM);
}

AirspacesCache::~AirspacesCache()
{
    stopObservingSettings();
    if (AirspacesLoader* loader = loader_.load()) {
        loader->detach();
        release(loader);
    }
    release(filteredItems_);
    release(polygonCache_);
    release(settings_);
}

const char* AirspacesCache::className() const { return "AirspacesCache"; }

void AirspacesCache::startObservingSettings()
{
    if (observing_.exchange(true))
        return;
    settings_->addObserver(this, &kMaskKey);
    settings_->addObserver(this, &kAltitudeKey);
}

void AirspacesCache::stopObservingSettings()
{
    if (!observing_.exchange(false))
        return;
    settings_->removeObserver(this, &kMaskKey);
    settings_->removeObserver(this, &kAltitudeKey);
}

BaseObject* AirspacesCache::handleMessage(BaseObject* argument1, BaseObject* argument2)
{
    auto* message = dynamic_cast<BaseDictionary*>(argument2);
    if (message && message->objectForCStringKey(kFilterMessage)) {
        runFilter(true);
        return nullptr;
    }
    return AreaCache::handleMessage(argument1, argument2);
}

void AirspacesCache::didChangeValueForKey(BaseString* key, BaseObject* value, int, BaseObject*)
{
    // Called under the settings' lock: only values change here, the filter
    // runs later on the loader queue.
    const auto* number = dynamic_cast<BaseNumber*>(value);
    if (BaseObject::areEqual(key, &kMaskKey)) {
        const uint32_t mask = maskWithoutGliderProhibited(
            number ? static_cast<uint32_t>(number->intValue()) : AirspaceClassFilter::kDefaultMask);
        if (classMask_.exchange(mask) != mask)
            scheduleFilter();
    } else if (BaseObject::areEqual(key, &kAltitudeKey)) {
        const int altitude = number ? number->intValue() : 0;
        if (altitudeFilter_.exchange(altitude) != altitude)
            scheduleFilter();
    }
}

void AirspacesCache::scheduleFilter()
{
    BaseAutoreleasePool pool;
    auto* message = new (0) BaseDictionary();
    message->setObjectForCStringKey(new (0) BaseNumber(true), kFilterMessage);
    auto* operation = new (0) BaseOperation();
    operation->setTarget(this, message);
    enqueueLoad(operation);
}

void AirspacesCache::setCurrentAltitude(int feet)
{
    if (std::abs(currentAltitude_.load() - feet) < kAltitudeStep)
        return;
    currentAltitude_ = feet;
    if (altitudeFilter_.load() == 0)
        scheduleFilter();
}

bool AirspacesCache::labelsEnabled() const { return classMask_.load() & AirspaceClassFilter::kLabelsBit; }

bool AirspacesCache::loadItems(double latitude, double longitude, double radiusNM)
{
    BaseAutoreleasePool pool;
    if (!loader_.load()) {
        // Opening the databases flushes this cache from the loading thread,
        // which holds the cache lock: the first load keeps its zones but
        // covers no box, so the next request loads again.
        loader_ = new AirspacesLoader(this);
    }
    if (radiusNM == -1)
        radiusNM = loadedRadius();
    items()->addObjectsFromArray(loader_.load()->loadZonesInArea(longitude, latitude, radiusNM));
    runFilter(false);
    return true;
}

void AirspacesCache::didUpdate() {}

void AirspacesCache::runFilter(bool takeCacheLock, bool announce)
{
    {
        std::unique_lock<std::recursive_mutex> cache(cacheLock(), std::defer_lock);
        if (takeCacheLock)
            cache.lock();
        const uint32_t mask = classMask_.load();
        const AirspaceAltitudeWindow window =
            AirspaceClassFilter::window(mask, altitudeFilter_.load(), currentAltitude_.load(), privateMode_);
        auto* passing = new BaseArray();
        for (BaseArray::ConstIterator it(items()); it; it.next()) {
            auto* zone = static_cast<BaseDictionary*>(it.object());
            if (AirspaceClassFilter::passes(zone->longLongForCStringKey("zone_class", 0),
                                            zone->longLongForCStringKey("zone_min_alt", 0),
                                            zone->longLongForCStringKey("zone_max_alt", 0), mask, window))
                passing->addObject(zone);
        }
        std::lock_guard<std::recursive_mutex> filter(filterLock_);
        release(filteredItems_);
        filteredItems_ = passing;
    }
    if (announce && !privateMode_)
        postUpdateNotification(&kDidUpdateNotification);
}

BaseArray* AirspacesCache::copyFilteredItems()
{
    auto* copy = new (0) BaseArray();
    std::lock_guard<std::recursive_mutex> filter(filterLock_);
    copy->addObjectsFromArray(filteredItems_);
    return copy;
}

BaseBuffer* AirspacesCache::decodedPolygonForZone(BaseDictionary* zone)
{
    if (!zone)
        return nullptr;
    BaseString* key = polygonKey(zone);
    if (!key)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> filter(filterLock_);
        if (auto* cached = static_cast<BaseBuffer*>(polygonCache_->objectForKey(key)))
            return autorelease(retain(cached));
    }
    BaseString* outline = zone->stringForCStringKey("zone_polygon", nullptr);
    if (!outline) {
        BaseString* name = zone->stringForCStringKey("zone_name", nullptr);
        Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.aerodata", "Airspace %s (%s) has no outline",
                                  key->cString(), name ? name->cString() : "");
        return nullptr;
    }
    BaseBuffer* records = dataFromMaskedBuffer(base64DecodeString(outline));
    if (records) {
        std::lock_guard<std::recursive_mutex> filter(filterLock_);
        polygonCache_->setObjectForKey(records, key);
    }
    return records;
}

void AirspacesCache::flushPolygonCache()
{
    std::lock_guard<std::recursive_mutex> filter(filterLock_);
    polygonCache_->removeAllObjects();
}

void AirspacesCache::copyFromCache(AirspacesCache* source)
{
    if (!source)
        return;
    BaseAutoreleasePool pool;
    AreaCacheBox box;
    BaseArray* sourceItems = source->copyItems(&box);
    if (!sourceItems)
        return;
    {
        std::lock_guard<std::recursive_mutex> cache(cacheLock());
        items()->removeAllObjects();
        items()->addObjectsFromArray(sourceItems);
        setBox(box);
        runFilter(false);
    }
    Diagnostics::reportFormat(Diagnostics::Level::debug, "pelindor.aerodata",
                              "Airspaces taken from the shared cache: %u zones, %u shown", sourceItems->count(),
                              copyFilteredItems()->count());
}
