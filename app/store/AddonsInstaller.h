// AddonsInstaller: installs add-on packages and keeps the built-in databases
// up to date. So far it does the latter: at start-up the waypoint and the
// airspace databases shipped among the resources replace the installed
// copies when their bake timestamp is newer.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class AddonsInstaller : public NSObject {
public:
    static constexpr char kUnloadAllSourcesNotification[] = "mdb_loaded_unload_all_sources";
    static constexpr char kReloadAllSourcesNotification[] = "mdb_loaded_reload_all_sources";

    static AddonsInstaller* sharedInstaller();

    // For "waypoints.db", then "airspaces.db": when the resource copy's bake
    // timestamp is above 0 and above the installed copy's, the resource copy
    // replaces it (through a staging file beside it, renamed into place, so a
    // failed copy leaves the installed database whole), between the unload
    // and reload notifications. True when no copy failed.
    bool updateBuiltInDatabases();

    // The "timestamp" of the first row of "bake"; 0 when the file or the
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
    AddonsInstaller() = default;
    // False when a needed copy failed.
    bool updateBuiltInDatabase(const BuiltInDatabase& database);
};
