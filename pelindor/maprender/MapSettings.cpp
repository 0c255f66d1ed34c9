/*
 * Keeps the map's three masks, read from a settings store at construction, and gathers newly
 * announced map packages. An announcement comes in through handleRequest, which opens and
 * activates the package, records it in three parallel lists and then tells the main loop that the
 * list changed. Readers get copies of the lists, made under the same lock that guards the
 * additions.
 */
#include "pelindor/maprender/MapSettings.h"

#include "pelindor/maprender/MapSourcePackage.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString* waypointsMaskKey() { return BaseString::constantString("map_settings_waypoints_mask"); }
BaseString* zonesFilteredMaskKey() { return BaseString::constantString("zonesFilteredMask"); }
BaseString* displayOptionsMaskKey() { return BaseString::constantString("map_settings_display_options_mask"); }
BaseString* newMapNotification() { return BaseString::constantString("MAP_MANAGER_NEW_MAP_AVAILABLE"); }

} // namespace

std::atomic<MapSettings*> MapSettings::shared_ {nullptr};

// createSingleton publishes the one instance through shared_, so threads that ask at the same time
// get the same object.
MapSettings* MapSettings::sharedInstance()
{
    return createSingleton(shared_, [] { return new MapSettings(BaseUserDefaults::standardUserDefaults(1)); });
}

MapSettings::MapSettings(BaseUserDefaults* store) : store_(retain(store))
{
    BaseAutoreleasePool pool;
    NotificationCenter::defaultCenter()->addObserver(this, newMapNotification());
    // The waypoints mask alone decides whether this is a first start: a store that has it but no
    // zone mask is left as it is, and the zone mask then reads as 0. Seeding comes before the
    // reads below, so that they pick up the seeded values.
    if (store_ && !store_->hasValueForKey(waypointsMaskKey()))
        resetDefaults();
    if (store_) {
        waypointTypeMask_ = static_cast<uint32_t>(store_->integerForKey(waypointsMaskKey()));
        airspaceClassMask_ = static_cast<uint32_t>(store_->integerForKey(zonesFilteredMaskKey()));
        // This mask is never seeded, so its default has to be supplied with the read.
        displayOptionsMask_ = static_cast<uint32_t>(
            store_->integerForKeyWithDefault(displayOptionsMaskKey(), static_cast<int>(kDefaultDisplayOptionsMask)));
    }
    newPackages_ = new BaseArray();
    newPackageIdentifiers_ = new BaseArray();
    newMapList_ = new BaseArray();
}

MapSettings::~MapSettings()
{
    release(newPackages_);
    release(newPackageIdentifiers_);
    release(newMapList_);
    release(store_);
}

void MapSettings::resetDefaults()
{
    if (!store_)
        return;
    BaseAutoreleasePool pool;
    store_->setObjectForKey(new (0) BaseNumber(static_cast<int>(kDefaultWaypointsMask)), waypointsMaskKey());
    store_->setObjectForKey(new (0) BaseNumber(static_cast<int>(kDefaultZonesFilteredMask)), zonesFilteredMaskKey());
    store_->synchronize();
}

BaseObject* MapSettings::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    auto* info = dynamic_cast<BaseDictionary*>(data);
    // A failed cast covers both null data and data of another type; neither leads to a post.
    if (!info || !BaseObject::areEqual(name, newMapNotification()))
        return nullptr;
    BaseAutoreleasePool pool;
    BaseString* path = info->stringForCStringKey("path", nullptr);
    if (MapSourcePackage* package = path ? MapSourcePackage::sourceFromPath(path) : nullptr) {
        const bool active = package->setActive(true);
        // Taken only after the package has been opened, so readers do not wait for file access.
        // The guard ends with this block, before the post below: on the main thread a listener may
        // run at once and call newPackages(), which would block on a lock still held here.
        std::lock_guard<std::mutex> guard(listsLock_);
        newPackages_->addObject(package);
        if (active) {
            // This is the readable name when the header has one, otherwise the package's unique
            // id.
            BaseString* identifier = package->getName();
            newPackageIdentifiers_->addObject(identifier);
            auto* entry = new (0) BaseDictionary();
            entry->setObjectForCStringKey(identifier, "name");
            entry->setCStringForCStringKey("1", "active");
            newMapList_->addObject(entry);
        }
    }
    BaseEventLoop::mainLoop()->postMessage(BaseString::constantString("map_list_changed"), nullptr, nullptr, 0);
    return nullptr;
}

// Callers hold listsLock_ during the copy; the result does not grow with later announcements.
BaseArray* MapSettings::copyOf(const BaseArray* list) { return autorelease(list->copy(1)); }

BaseArray* MapSettings::newPackages() const
{
    std::lock_guard<std::mutex> guard(listsLock_);
    return copyOf(newPackages_);
}

BaseArray* MapSettings::newPackageIdentifiers() const
{
    std::lock_guard<std::mutex> guard(listsLock_);
    return copyOf(newPackageIdentifiers_);
}

BaseArray* MapSettings::newMapList() const
{
    std::lock_guard<std::mutex> guard(listsLock_);
    return copyOf(newMapList_);
}
