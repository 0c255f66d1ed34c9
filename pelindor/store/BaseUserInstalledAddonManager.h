// BaseUserInstalledAddonManager, the list of add-ons {key, name} with
// installed data, grouped by product family for the installed add-ons
// screen. Its lock is held while loading and grouping; screens on other
// threads take it through setLocked to copy the groups.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseInstalledAddon;
class BaseString;

class BaseUserInstalledAddonManager : public BaseObject {
public:
    static constexpr const char* kDidFinishLoadingNotification = "BaseAddonManagerDidFinishLoadingLocal";

    BaseUserInstalledAddonManager();
    ~BaseUserInstalledAddonManager() override;

    const char* className() const override;

    // Under the lock: loadAddons, then rebuildGroups.
    void load();
    virtual void reload();
    // Fills the entries from the records on the device that it accepts.
    virtual void loadAddons();
    virtual bool acceptsAddon(BaseInstalledAddon* record);
    virtual void didFinishLoading();

    void rebuildGroups();
    // The localised group of a key; pool-owned.
    static BaseString* groupNameForKey(BaseString* key);
    // The sorted group names (borrowed).
    BaseArray* groupNames();
    // That group's entries sorted by "name" without regard to case (borrowed).
    BaseArray* getAddonsForGroup(BaseString* groupName);
    BaseDictionary* addonsByGroup();
    // 1 takes the lock, anything else releases it.
    void setLocked(int flag);
    void stopObserving();

    BaseDictionary* entries() const { return entries_; }

protected:
    BaseDictionary* entries_;
    BaseArray* groupNames_;
    BaseDictionary* groups_;
    std::recursive_mutex lock_;
};
