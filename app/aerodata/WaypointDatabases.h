// WaypointDatabases: the waypoint databases. It installs and opens the
// built-in database (data source 0, read-only) and the user database (data
// source 1), runs every waypoint lookup of the platform layer over both in
// that order, and backs up, restores and repairs the user database. Every
// screen, cache and store that reads or writes waypoints goes through the
// shared one; POISelectorPaneController names the same operations for the
// waypoint selector.
//
// Every value reaches SQLite bound; LIKE texts are escaped so that they match
// literally. A user row wins over a built-in row of the same identifier
// (WaypointPrecedence). Lock order: dbLock before detailLock. Lookups run on
// any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aerodata/NearbyWaypointsSearch.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"

class WaypointDatabases : public NSObject, public NearbyWaypointsSearch {
public:
    // Posted on the main thread while the start-up load runs, with its
    // owner as object: {"message", "progression"}, then the end.
    static constexpr char kLoadProgressNotification[] = "UPDATE_LOAD_PROGRESSION";
    static constexpr char kLoadDoneNotification[] = "UPDATE_LOAD_DONE";
    static constexpr char kSummaryColumns[] =
        "id, waypoint_id, waypoint_type, main_runway_orientation, waypoint_longitude, waypoint_latitude, weight, "
        "custom";

    // The process's databases, made on first use and never destroyed.
    static WaypointDatabases* sharedDatabases();
    // Opens nothing until loadDatabase (tests make their own).
    WaypointDatabases() = default;

    // The start-up load: installs the built-in databases, opens both files,
    // posts the progress notifications on the main thread and waits for
    // their delivery. Their object is `object` (the selector that owns
    // them), else these databases.
    void loadDatabase(NSObject* object = nullptr);
    // Data source 1, or nil before the load.
    Ref<SQLWrapperObjC> userDatabase();
    // The magnetic model taken at the load; nil before it.
    Ref<MagneticDeclination> magneticModel();
    // Runs one statement with its bound texts on every data source in order,
    // appending the rows (built-in first). Always true.
    bool executeQuery(const std::string& sql, const std::vector<std::string>& parameters,
                      NSMutableArray* resultStorage);

    void backupUserWaypoints();
    // Restores "Backup.sql" when it is a waypoint database (else the user
    // database stays untouched): every connection is unloaded, the backup
    // copied in with SQLite's backup API, the geoindexes repaired and the
    // user database reopened. True when there was nothing to restore or the
    // restore succeeded.
    bool restoreUserWaypoints();
    void checkGeoIndexes();
    void importCustomDataPLD3(NSObject* object = nullptr);
    // The user database was written: the point lookup's cached cell goes and
    // the map's shared waypoint cache is flushed. Called with no database
    // lock held (a flush waits for a running load, which takes them).
    void userDatabaseDidChange();

    static std::string databasesPath();
    static std::string backupPath();
    static std::string databasePath();
    static std::string backupFilePath();
    Ref<NSArray> states();
    Ref<NSArray> cachedContent();

    // ---- lookups ------------------------------------------------------------
    Ref<NSMutableDictionary> findWaypointWithDBID(const std::string& rowId);
    Ref<NSMutableDictionary> findWaypointWithIdent(const std::string& identifier, const NSDictionary* closestFromWaypoint);
    Ref<NSMutableDictionary> findAirportWithIdent(const std::string& identifier, bool loadDetails = true);
    // The nearest row within maxDistance metres in the point's cell and the
    // eight around it, as the query gave it; nil when none.
    Ref<NSMutableDictionary> findWaypointAtLon(double longitude, double latitude, double maxDistance);
    Ref<NSMutableDictionary> findWaypointClosestFromWaypoint(const NSDictionary* record, double* distance);
    void addNearbyWaypoints(NSMutableArray* list, double longitude, double latitude, double radiusNM);
    // Bit n of the mask lets type n through.
    void addNearbyWaypointsWithMask(NSMutableArray* list, double longitude, double latitude, double radiusNM,
                                    int mask) override;
    void searchWaypoint(const std::string& text, const std::string& country, NSMutableArray* result);
    void searchWaypoint(const std::string& text, NSMutableArray* result);
    void loadFromPrimaryPath(const std::string& country, const std::string* state);
    void loadWaypointDetails(NSMutableDictionary* record);
    void _loadWaypointDetails(NSMutableDictionary* record);
    void lockAndBeginSQLDB() { detailLock_.lock(); }
    void unlockAndCommitSQLDB() { detailLock_.unlock(); }
    Ref<NSArray> getFrequenciesForWaypoint(const NSDictionary* record);
    void filterAirfieldsIfNeeded(NSMutableArray* list);
    void fixRunwayOrientationForAirportID(const std::string& identifier);

private:
    std::vector<Ref<SQLWrapperObjC>> sources();
    Ref<SQLWrapperObjC> openUserDatabase();
    void post(const std::string& message, float progression, NSObject* object);
    // Under dbLock: true when the user row's main runway was written.
    bool writeMainRunwayOrientation(const std::string& identifier);
    // Rows of one query with the built-in rows shadowed by user rows dropped.
    Ref<NSMutableArray> queryPreferringUserRows(const std::string& sql, const std::vector<std::string>& parameters);
    // Keeps the rows within the box, copied and converted, whatever their
    // distance; their distance from the centre is set.
    void addRowsInBox(NSMutableArray* list, const std::string& condition, std::vector<std::string> parameters,
                      double longitude, double latitude, double radiusNM, bool withinRadius);

    std::mutex sourcesLock_;
    std::vector<Ref<SQLWrapperObjC>> dataSources_;
    Ref<NSArray> states_;
    Ref<NSMutableArray> cachedContent_;
    std::mutex dbLock_;
    std::mutex detailLock_;
    std::mutex pointLock_;
    int lastGeoindex_ = -1;
    Ref<NSMutableArray> lastGeoindexResults_;
    // Taken at the load, under sourcesLock.
    Ref<MagneticDeclination> mdm_;
};
