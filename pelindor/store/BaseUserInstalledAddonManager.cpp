/*
 * Turns the add-on records on the device into small entries and sorts those into groups by key
 * prefix. Data flows one way, from records to entries_ to groups_, so rebuildGroups has to follow
 * every change of the entries. The getters sort the shared lists in place and do not take the
 * lock, so a caller on another thread holds it through setLocked meanwhile.
 */
#include "pelindor/store/BaseUserInstalledAddonManager.h"

#include "pelindor/store/BaseInstalledAddon.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/notification/NotificationCenter.h"

BaseUserInstalledAddonManager::BaseUserInstalledAddonManager()
    : entries_(new BaseDictionary()), groupNames_(new BaseArray()), groups_(new BaseDictionary())
{
}

BaseUserInstalledAddonManager::~BaseUserInstalledAddonManager()
{
    release(entries_);
    release(groupNames_);
    release(groups_);
}

const char* BaseUserInstalledAddonManager::className() const { return "BaseUserInstalledAddonManager"; }

void BaseUserInstalledAddonManager::load()
{
    // The mutex is recursive, so a thread that already took it through setLocked can still call
    // load.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    loadAddons();
    rebuildGroups();
}

void BaseUserInstalledAddonManager::reload() { load(); }

void BaseUserInstalledAddonManager::loadAddons()
{
    entries_->removeAllObjects();
    BaseAutoreleasePool pool;
    BaseArray* keys = BaseInstalledAddon::recordKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        // One pool per record keeps the temporary objects of a long list from piling up until the
        // end.
        BaseAutoreleasePool entryPool;
        auto* key = static_cast<BaseString*>(keys->objectAtIndex(i));
        BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(key);
        if (!record || !acceptsAddon(record))
            continue;
        auto* entry = new (0) BaseDictionary();
        entry->setObjectForCStringKey(key, "key");
        entry->setObjectForCStringKey(record->name(), "name");
        entries_->setObjectForKey(entry, key);
    }
}

bool BaseUserInstalledAddonManager::acceptsAddon(BaseInstalledAddon* record) { return record->hasInstalledData(); }

void BaseUserInstalledAddonManager::didFinishLoading()
{
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kDidFinishLoadingNotification), nullptr,
                                           this, 0);
}

void BaseUserInstalledAddonManager::rebuildGroups()
{
    BaseAutoreleasePool pool;
    groupNames_->removeAllObjects();
    groups_->removeAllObjects();
    BaseTypedArray<BaseString>* keys = entries_->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* key = static_cast<BaseString*>(keys->objectAtIndex(i));
        BaseString* group = groupNameForKey(key);
        // The first key of a family creates its list and adds the name to groupNames_, so each
        // name appears there once.
        auto* members = dynamic_cast<BaseArray*>(groups_->objectForKey(group));
        if (!members) {
            members = new (0) BaseArray();
            groups_->setObjectForKey(members, group);
            groupNames_->addObject(group);
        }
        members->addObject(entries_->objectForKey(key));
    }
}

BaseString* BaseUserInstalledAddonManager::groupNameForKey(BaseString* key)
{
    static const struct {
        const char* prefix;
        const char* group;
    } families[] = {
        {"ch.quorvik.dem_free.", "Free elevation data"},
        {"ch.quorvik.3d.", "3D data for EFIS"},
        {"ch.quorvik.free_database.", "Databases subscriptions"},
        {"ch.quorvik.database.", "Commercial databases subscriptions"},
        {"ch.quorvik.appcharts.", "Approach charts subscriptions"},
        {"ch.quorvik.osm.", "Free maps and charts"},
    };
    const char* group = "Commercial maps and charts";
    if (!key || key->length() == 0) {
        group = "Unknown";
    } else {
        // The closing dot is part of each prefix: "ch.quorvik.osm.alps" is a free map, while
        // "ch.quorvik.osm" falls through to the commercial default. No prefix is the start of
        // another, so the table's order does not affect the result.
        for (const auto& family : families)
            if (key->hasPrefix(family.prefix)) {
                group = family.group;
                break;
            }
    }
    auto* text = dynamic_cast<BaseString*>(localizedCString(group));
    // The English name stands in when the lookup gives no string. Groups are keyed by this text,
    // so getAddonsForGroup needs the localised name.
    return text ? text : BaseString::stringWithCString(group);
}

BaseArray* BaseUserInstalledAddonManager::groupNames()
{
    groupNames_->sort();
    return groupNames_;
}

BaseArray* BaseUserInstalledAddonManager::getAddonsForGroup(BaseString* groupName)
{
    // An unknown group gives null, not an empty list.
    auto* members = dynamic_cast<BaseArray*>(groups_->objectForKey(groupName));
    if (!members)
        return nullptr;
    members->sortUsingComparator([](BaseObject* a, BaseObject* b) {
        auto* left = dynamic_cast<BaseString*>(static_cast<BaseDictionary*>(a)->objectForCStringKey("name"));
        auto* right = dynamic_cast<BaseString*>(static_cast<BaseDictionary*>(b)->objectForCStringKey("name"));
        // Entries without a name come before named ones, and two of them count as equal, which
        // keeps the ordering consistent.
        if (!left || !right)
            return left ? 1 : (right ? -1 : 0);
        return left->caseInsensitiveCompare(right);
    });
    return members;
}

BaseDictionary* BaseUserInstalledAddonManager::addonsByGroup()
{
    BaseArray* names = groupNames();
    // Called only for its side effect, so that every list in groups_ is sorted before the
    // dictionary is returned.
    for (uint32_t i = 0; i < names->count(); ++i)
        (void)getAddonsForGroup(static_cast<BaseString*>(names->objectAtIndex(i)));
    return groups_;
}

void BaseUserInstalledAddonManager::setLocked(int flag)
{
    // Each release must come from the thread that took the lock, once for every time it did.
    if (flag == 1)
        lock_.lock();
    else
        lock_.unlock();
}

void BaseUserInstalledAddonManager::stopObserving() { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
