// AddonsInstaller: installs each downloaded add-on file by its extension,
// records it in its add-on's record, and tells the map manager, the
// databases, the terrain sampler or the documents index; it announces the
// files the desktop synchronisation brings, and keeps the built-in databases
// up to date at start-up.
//
// A failed installation keeps the downloaded file and its queue item, so
// that it can be retried without downloading again. Folders it deletes are
// resolved and deleted only inside the storage folders, and a chart
// package's "main_package" must be one plain folder name. A database is
// copied to a staging name beside its destination, checked to open as an
// SQLite database and only then renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseString;

class AddonsInstaller : public BaseObject {
public:
    static constexpr char kUnloadAllSourcesNotification[] = "mdb_loaded_unload_all_sources";
    static constexpr char kReloadAllSourcesNotification[] = "mdb_loaded_reload_all_sources";
    static constexpr char kNewMapAvailableNotification[] = "MAP_MANAGER_NEW_MAP_AVAILABLE";
    static constexpr char kNew3DPackageNotification[] = "3D_MANAGER_NEW_PACKAGE_AVAILABLE";
    static constexpr char kReloadMapsNotification[] = "MAP_MANAGER_RELOAD_MAPS";
    static constexpr char kReceivedFromSyncNotification[] = "notifyReceivedFromSync";
    static constexpr char kOldMapsText[] = "Old style maps are not supported anymore ...";

    // Created on first use, observing "DOWNLOAD_COMPLETE",
    // "notifyReceivedFromSync" and "BUNDLE_DID_REMOVE_RESOURCES".
    static AddonsInstaller* sharedInstaller();

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    // Installs one file; the information is the queue item's (may be null).
    bool installDownloadedFile(BaseString* path, BaseDictionary* information);
    // "checksum" (the file's MD5, lower-case hex), then the package header's
    // entries as texts; pool-owned.
    static BaseDictionary* readPackageMeta(BaseString* path);
    // The package header's entries as texts, without reading the rest of
    // the file; pool-owned, empty when the file has no header.
    static BaseDictionary* readPackageHeader(BaseString* path);
    // Unpacks an elevation or 3D package into the folder; the written files,
    // pool-owned. The package file stays where it is.
    static BaseArray* unpackPackage(BaseString* path, BaseString* folder);
    // Unpacks an elevation or 3D package into its storage folder, adds the
    // written files to `installed`, tells the 3D view of a 3D package and
    // reloads the terrain; false when no file was written.
    static bool installTerrainPackage(BaseString* path, bool terrain3D, BaseArray* installed);
    // Tells the others about a file received by synchronisation.
    void announceFile(BaseString* path);
    // The add-on that holds a resource: the one named in the download's
    // information, else the longest record key that begins the resource key
    // followed by ".", else the catalogue's bundle of the resource; null
    // when none is found (or none is a plain name).
    static BaseString* addonKeyForResource(BaseString* resourceKey, BaseDictionary* information);

    // For "waypoints.db", then "airspaces.db": when the resource copy's bake
    // timestamp is above 0 and above the installed copy's, the resource copy
    // replaces it between the unload and reload notifications. True when no
    // copy failed.
    bool updateBuiltInDatabases();

    // The "timestamp" of the last row of "bake"; 0 when the file or the
    // table is missing.
    static long long bakeTimestamp(const std::string& path);

    // A database shipped among the resources and installed in its folder.
    struct BuiltInDatabase {
        std::string name;             // "waypoints.db"
        std::string what;             // "waypoints"
        std::string resourcePath;     // the shipped copy
        std::string installedFolder;  // empty when the storage paths have none
    };
    // The waypoint database, then the airspace database.
    static std::vector<BuiltInDatabase> builtInDatabases();

private:
    AddonsInstaller();
    // False when a needed copy failed.
    bool updateBuiltInDatabase(const BuiltInDatabase& database);
    // The installed files of one file by its extension; false for a failure.
    bool installByExtension(const std::string& extension, BaseString* path, BaseString* addonKey,
                            BaseArray* installed);
    void downloadComplete(BaseDictionary* data);
    void resourcesRemoved(BaseDictionary* data);
};
