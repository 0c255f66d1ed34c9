// The store of the saved navigation plans without a screen: the ".nav" files
// of the folder "navplans", read into alphabetical sections, renamed, offered
// as files to the transfer page and the online route list, and imported from
// GPX and ".nav" documents. `NavplansController` is its screen.
//
// The sections are rebuilt aside and swapped in under the store's lock, and
// read under it, so an import on a transfer page's thread never changes a
// list the screens are walking: a reader keeps the sections it was handed.
// A file id names a plan file only when, unescaped, it is a plain file name
// of the folder (no "/", not "." or "..", no NUL); any other id reads and
// deletes nothing, and an import never saves under such a name.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class WaypointDatabases;

class NavPlanStore : public NSObject {
public:
    // How far from an imported point a database waypoint may lie to stand for it.
    static constexpr double kLookUpDistance = 200;

    // Looks imported points up in the databases (borrowed; they outlive the store).
    explicit NavPlanStore(WaypointDatabases& databases);
    // The process's store over the shared waypoint databases, made on first use.
    static NavPlanStore* sharedStore();

    // The plan folder, created with any missing parents when absent.
    static Ref<NSString> savePath();
    // A plan's file name without the extension, from the current time: the
    // seconds since 1 January 2001 UTC as "%.01f"; a name whose file already
    // exists in the folder gives way to the next free tenth.
    static Ref<NSString> freshSaveName();
    // Writes the plan atomically as an XML property list; false, with the
    // reason reported, when it cannot (the earlier file then stays).
    [[nodiscard]] static bool writePlan(const NSDictionary* plan, const NSString* path);
    // The plan of a ".nav" file with mutable containers and "saveName" from
    // the file name; nil for a file that is no dictionary or has no "Legs" array.
    static Ref<NSMutableDictionary> readPlan(const NSString* path);
    // The path of the plan file a percent-escaped file id names, or nil when
    // the unescaped id is not a plain file name (see above).
    static Ref<NSString> planPathForID(const NSString* fileID);

    // Rebuilds the sections from the folder.
    void loadNavPlans();
    // The plan whose "saveName" is the name, or nil; loads first when never loaded.
    Ref<NSMutableDictionary> navPlanWithSaveName(const NSString* name);
    // The section of a title, created empty when missing.
    Ref<NSMutableArray> sectionForName(const NSString* title);
    // The sections as last loaded: title → array of plans; a later load
    // replaces them rather than changing them.
    Ref<NSMutableDictionary> sections() const;
    std::vector<Ref<NSString>> sectionsTitles() const;
    // Deletes the plan's file and takes it out of its section (the section
    // keeps its title until the next load); false when the file stays.
    bool removePlan(const NSDictionary* plan);

    // Writes the plan of the old name under the new one and, only when that
    // succeeded, deletes the old file; reloads in any case.
    void renameFlightPlan(const NSString* oldName, const NSString* newName);

    // {"file_name", "file_id", "file_description"} for every ".nav" file that
    // reads as a dictionary, hidden ones included.
    Ref<NSArray> availableVirtualFiles() const;
    // The GPX text of the plan the id names; without legs when there is none.
    Ref<NSData> virtualItemForID(const NSString* fileID) const;
    // Imports a ".nav" or GPX document by its item name's extension; the
    // message of a failure goes to `resultLog` (may be null).
    [[nodiscard]] bool importItem(const NSData* item, const NSString* itemName, Ref<NSString>* resultLog);
    // Deletes the file the id names; the list is not reloaded.
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID);

    // The whole record of the database waypoint nearest the position within
    // 200 m (a new dictionary), or nil.
    Ref<NSMutableDictionary> lookUpWaypointAtLon(double longitude, double latitude);

private:
    bool importPlan(const NSData* item, Ref<NSString>* resultLog);
    bool importGPX(const NSData* item, const std::string& itemName, Ref<NSString>* resultLog);
    // Writes the plan under a fresh name (or the given one) and reloads.
    bool savePlan(NSMutableDictionary* plan, Ref<NSString> saveName, Ref<NSString>* resultLog);

    WaypointDatabases& databases_;
    mutable std::mutex listLock_;
    Ref<NSMutableDictionary> sections_;
    std::vector<Ref<NSString>> sectionsTitles_;
    // Picking a free name and writing it are one step for concurrent imports.
    std::mutex saveLock_;
};
