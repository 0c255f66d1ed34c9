// StoragePaths: every folder and fixed file the system keeps, reached by a
// key, so that the domain code never builds a platform path itself. The keys
// live in `StoragePaths::Paths`, a lockable dictionary singleton; the
// environment sets them once at start-up and everything else reads them.
// Besides, the folder listings and file lists the system works from.
//
// Strings returned are owned by the current pool (or retained and
// autoreleased): the caller does not release them.
#pragma once

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

class BaseArray;

// Base keys (interned literals; not for use in static initializers).
extern BaseString kStoragePathKeyHome;       // "sp_path_key_home"
extern BaseString kStoragePathKeyPrivate;    // "sp_path_key_private"
extern BaseString kStoragePathKeyDocuments;  // "sp_path_key_documents" (the user's documents)
extern BaseString kStoragePathKeyResources;  // "sp_path_key_resources"
extern BaseString kStoragePathKeyImages;     // "sp_path_key_images"
extern BaseString kStoragePathKeyTemp;       // "sp_path_key_temp"
// Application keys.
extern BaseString kStoragePathKeyMaps;                         // "pld_sp_path_key_maps"
extern BaseString kStoragePathKeyAirspaces;                    // "pld_sp_path_key_airspaces"
extern BaseString kStoragePathKeyWaypoints;                    // "pld_sp_path_key_waypoints"
extern BaseString kStoragePathKeyObstacles;                    // "pld_sp_path_key_obstacles"
extern BaseString kStoragePathKeyUserAirspaces;                // "pld_sp_path_key_user_airspaces"
extern BaseString kStoragePathKeyUserWaypoints;                // "pld_sp_path_key_user_waypoints"
extern BaseString kStoragePathKeyUserObstacles;                // "pld_sp_path_key_user_obstacles"
extern BaseString kStoragePathKeyAppDocuments;                 // "pld_sp_path_key_documents"
extern BaseString kStoragePathKeyPrivateDocuments;             // "pld_sp_path_key_private_documents"
extern BaseString kStoragePathKeyElevation;                    // "pld_sp_path_key_elevation"
extern BaseString kStoragePathKeyPackages3D;                   // "pld_sp_path_key_3D_packages"
extern BaseString kStoragePathKeyVisualApproachDocuments;      // "pld_sp_path_key_visual_approach_documents"
extern BaseString kStoragePathKeyInstrumentApproachDocuments;  // "pld_sp_path_key_instrument_approach_documents"
extern BaseString kStoragePathKeyRoutes;                       // "pld_sp_path_key_routes"
extern BaseString kStoragePathKeyMissions;                     // "pld_sp_path_key_missions"
extern BaseString kStoragePathKeyBriefings;                    // "pld_sp_path_key_briefings"
extern BaseString kStoragePathKeyFlightPlans;                  // "pld_sp_path_key_flight_plans"
extern BaseString kStoragePathKeyProfiles;                     // "pld_sp_path_key_profiles"
extern BaseString kStoragePathKeyCrew;                         // "pld_sp_path_key_crew"
extern BaseString kStoragePathKeyInstalledResources;           // "pld_sp_path_key_installed_resources"
extern BaseString kStoragePathKeyInstalledDownloadsQueue;      // "pld_sp_path_key_installed_downloads_queue"
// The integer setting that limits the airspace databases to the user's own.
extern BaseString kActiveDatabaseSetting;  // "activeDB"

class StoragePaths {
public:
    // Key texts to path texts, with its own recursive lock.
    class Paths : public BaseDictionary {
    public:
        // The singleton, created on first use.
        static Paths* sharedPaths();

    private:
        Paths();
    };

    // The path stored under the key (retained and autoreleased), read under
    // the lock; null for a key never set.
    static BaseString* pathForKey(const BaseString* key);
    static void setPathForKey(BaseString* path, BaseString* key);

    // ---- base keys ----------------------------------------------------------
    static BaseString* homePath();
    static BaseString* privatePath();
    static BaseString* userDocumentsPath();
    static BaseString* resourcesPath();
    static BaseString* imagesPath();
    static BaseString* tempPath();
    static void setHomePath(BaseString* path);
    static void setPrivatePath(BaseString* path);
    static void setUserDocumentsPath(BaseString* path);
    static void setResourcesPath(BaseString* path);
    static void setImagesPath(BaseString* path);
    static void setTempPath(BaseString* path);

    // ---- application keys (the user databases, missions and crew are read
    // through pathForKey) ---------------------------------------------------------
    static BaseString* mapsPath();
    static BaseString* airspacesPath();
    static BaseString* waypointsPath();
    static BaseString* obstaclesPath();
    static BaseString* elevationPath();
    static BaseString* packages3DPath();
    static BaseString* routesPath();
    static BaseString* profilesPath();
    static BaseString* visualApproachDocumentsPath();
    static BaseString* instrumentApproachDocumentsPath();
    static BaseString* installedResourcesPath();
    static BaseString* briefingsPath();
    static BaseString* flightPlansPath();
    static BaseString* documentsPath();
    static BaseString* privateDocumentsPath();
    static BaseString* installedDownloadsQueuePath();
    static void setMapsPath(BaseString* path);
    static void setAirspacesPath(BaseString* path);
    static void setWaypointsPath(BaseString* path);
    static void setObstaclesPath(BaseString* path);
    static void setUserAirspacesPath(BaseString* path);
    static void setUserWaypointsPath(BaseString* path);
    static void setUserObstaclesPath(BaseString* path);
    static void setDocumentsPath(BaseString* path);
    static void setPrivateDocumentsPath(BaseString* path);
    static void setElevationPath(BaseString* path);
    static void setPackages3DPath(BaseString* path);
    static void setVisualApproachDocumentsPath(BaseString* path);
    static void setInstrumentApproachDocumentsPath(BaseString* path);
    static void setRoutesPath(BaseString* path);
    static void setMissionsPath(BaseString* path);
    static void setBriefingsPath(BaseString* path);
    static void setFlightPlansPath(BaseString* path);
    static void setProfilesPath(BaseString* path);
    static void setCrewPath(BaseString* path);
    static void setInstalledResourcesPath(BaseString* path);
    static void setInstalledDownloadsQueuePath(BaseString* path);

    // ---- folders ----------------------------------------------------------------
    // Listings are sorted by the bytes of the names, so that "the last file"
    // of a folder is the same on every file system.
    // The sub-folders whose names do not start with ".", as names or (full 1)
    // as folder + "/" + name; null when the folder is not a folder.
    static BaseArray* subfoldersAtPath(const BaseString* folder, int fullPaths);
    // The regular files whose names end with the suffix (any name for null;
    // without regard to ASCII case with ignoreCase 1), as names or full
    // paths; empty when the folder is not a folder.
    static BaseArray* filesAtPath(const BaseString* folder, const char* suffix, int fullPaths, int ignoreCase);
    // parent + "/" + name when that is a folder; null when it is something
    // else; when missing, with create 1, made with its parents (null when
    // that fails); otherwise null.
    static BaseString* subfolderPath(const BaseString* name, const BaseString* parent, int create);
    // resources folder + "/" + name when that exists, else null.
    static BaseString* resourcePathForName(const BaseString* name);
    // A path saved under an earlier installation's home moved onto the
    // current home: a path under the home stays; any other drops as many
    // leading components as the home has and takes the rest below the home.
    // The result is normalised ("." and ".." resolved); null when it would
    // leave the home, when the path is not absolute or when no home is set.
    static BaseString* rebaseToCurrentHome(const BaseString* path);
    // Creates, with their parents, the folders of maps, airspaces, waypoints,
    // obstacles, elevation, 3D packages, routes, profiles, visual and
    // instrument approach documents, installed resources, briefings and
    // flight plans, in this order; false at the first failure.
    [[nodiscard]] static bool createAllFolders();
    // Marks each path (a BaseString) as excluded from the device backup.
    static void excludeFromBackup(const BaseArray* paths);

    // ---- file lists (full paths; suffixes compared with case) -------------
    // The last file of the resources folder ending with "waypoints.db"
    // (respectively "airspaces.db"), or null.
    static BaseString* builtInWaypointsDatabasePath();
    static BaseString* builtInAirspacesDatabasePath();
    // The maps folder's "hpk" files, then its "vpk" files.
    static BaseArray* mapPackageFiles();
    // The airspaces folder's "db" files, then its "sql" files, then the user
    // airspace database (when set); only the user database when the setting
    // "activeDB" is not 0.
    static BaseArray* airspaceDatabaseFiles();
    // The user waypoint database (when set), then the waypoints folder's
    // "db" files.
    static BaseArray* waypointDatabaseFiles();
    static BaseArray* obstacleDatabaseFiles();
    // The "zr3" files of the elevation and of the 3D packages folders.
    static BaseArray* elevationTerrainFiles();
    static BaseArray* packages3DTerrainFiles();
};
