// MapSettings: the moving map's settings in the user defaults. At the first
// start it seeds the two main masks (the waypoint types loaded and the
// airspace classes shown); it reads the masks once; and it collects the map
// packages announced by "MAP_MANAGER_NEW_MAP_AVAILABLE" while the
// application runs, activating each and announcing "map_list_changed".
//
// The masks never change after construction. The lists only grow; a
// notification may arrive on any thread, so they are kept under a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseString;
class BaseUserDefaults;

class MapSettings : public BaseObject {
public:
    // Waypoint types 0 to 25 (bit n for type code n).
    static constexpr uint32_t kDefaultWaypointsMask = 0x3ffffff;
    // Classes C and D, Danger, Restricted, Prohibited, CTRs, TSA, TRA and MATZ;
    // the altitude filter at the filter altitude; no names.
    static constexpr uint32_t kDefaultZonesFilteredMask = 60227608;
    static constexpr uint32_t kDefaultDisplayOptionsMask = 0x100000;

    // The singleton over the shared settings store, made on first use.
    static MapSettings* sharedInstance();

    // Settings over a store of their own (tests); the application uses the
    // singleton. Registers for the new-map notification.
    explicit MapSettings(BaseUserDefaults* store);
    ~MapSettings() override;

    // Seeds "map_settings_waypoints_mask" and "zonesFilteredMask" with their
    // defaults and synchronises the store.
    void resetDefaults();

    // "MAP_MANAGER_NEW_MAP_AVAILABLE" with a data dictionary: the ".hpk"
    // package at its "path" joins the lists when it opens, and
    // "map_list_changed" is posted either way. Anything else is ignored.
    // Answers null.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    uint32_t waypointTypeMask() const { return waypointTypeMask_; }
    uint32_t airspaceClassMask() const { return airspaceClassMask_; }
    uint32_t displayOptionsMask() const { return displayOptionsMask_; }

    // Pool-owned copies of the lists: the packages added, their identifiers,
    // and one {"name": identifier, "active": "1"} per activated package.
    BaseArray* newPackages() const;
    BaseArray* newPackageIdentifiers() const;
    BaseArray* newMapList() const;

private:
    static BaseArray* copyOf(const BaseArray* list);

    static std::atomic<MapSettings*> shared_;

    BaseUserDefaults* store_;
    BaseArray* newPackages_ = nullptr;
    BaseArray* newPackageIdentifiers_ = nullptr;
    BaseArray* newMapList_ = nullptr;
    uint32_t waypointTypeMask_ = 0;
    uint32_t airspaceClassMask_ = 0;
    uint32_t displayOptionsMask_ = 0;
    mutable std::mutex listsLock_;
};
