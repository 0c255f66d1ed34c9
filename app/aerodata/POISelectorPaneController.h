// POISelectorPaneController: the owner of the waypoint databases. It installs
// and opens the built-in database (data source 0, read-only) and the user
// database (data source 1), runs every waypoint lookup of the platform layer
// over both in that order, and backs up, restores and repairs the user
// database.
//
// Every value reaches SQLite bound; LIKE texts are escaped so that they match
// literally. A user row wins over a built-in row of the same identifier
// (WaypointPrecedence). Lock order: dbLock before detailLock.
//
// It also draws the aerodrome symbols that show the main runway's direction
// (the list cells' and the map's) and answers memory warnings by having the
// map drop its cached tiles.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aerodata/NearbyWaypointsSearch.h"
#include "app/aerodata/WaypointSymbolProvider.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIViewController.h"

class POISelectorPaneController : public UIViewController,
                                  public NearbyWaypointsSearch,
                                  public WaypointSymbolProvider {
public:
    static constexpr char kLoadProgressNotification[] = "UPDATE_LOAD_PROGRESSION";
    static constexpr char kLoadDoneNotification[] = "UPDATE_LOAD_DONE";
    static constexpr char kSummaryColumns[] =
        "id, waypoint_id, waypoint_type, main_runway_orientation, waypoint_longitude, waypoint_latitude, weight, "
        "custom";

    // Index 0: the aerodrome without runway direction; index i from 1 to 18:
    // the aerodrome symbol turned by (i - 1) x 10 degrees.
    static constexpr int kAirfieldSymbolCount = 19;
    // Tiles are flushed at most once in this many seconds of warnings.
    static constexpr double kTilesFlushInterval = 60;

    // Made on first use; the waypoint cells take their symbols from it.
    static POISelectorPaneController* sharedPOIDatabase();
    // Opens no database (tests make their own owners); builds the airfield
    // symbols (main thread).
    POISelectorPaneController();

    // Shows the shared selector modally, animated, over the application's
    // root screen (the tablet's main screen, as a form sheet; the phone's
    // tab bar), which it records; answers the shared controller.
    static POISelectorPaneController* presentPOISelectorPane();
    // The view the selection is made for; not retained.
    void setOwner(UIView* owner) noexcept { owner_ = owner; }
    UIView* owner() const noexcept { return owner_; }
    UIViewController* modalController() const noexcept { return modalController_; }

    // The start-up load: installs the built-in databases, opens both files,
    // posts the progress notifications on the main thread and waits for
    // their delivery.
    void loadDatabase();
    // Data source 1, or nil before the load.
    Ref<SQLWrapperObjC> userDatabase();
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
    void importCustomDataPLD3();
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

    // ---- airfield symbols (main thread) -------------------------------------
    // The record's own "waypoint_symbol", an aerodrome's runway symbol, or
    // the symbol of its type.
    Ref<UIImage> symbolForWaypoint(const NSDictionary* waypoint) override;
    // Index into the airfield symbols of the record's main runway, turned by
    // the magnetic declination at its position (none before the load).
    int makeRunwayOrientation(const NSDictionary* waypoint);
    // The index of a main runway orientation (a signed 16-bit number) with
    // the declination in degrees east.
    static int runwaySymbolIndex(int orientation, double declination);
    void createAirfieldSymbols();
    const std::array<Ref<UIImage>, kAirfieldSymbolCount>& airfieldsSymbols() const { return airfieldsSymbols_; }
    // Draws the image centred on the point, turned by the angle in degrees
    // clockwise, into the current graphics context.
    static void drawImage(const UIImage* image, CGPoint position, double angle);
    // Reports the memory and, at most once a minute, has the map drop its
    // cached tiles.
    void didReceiveMemoryWarning() override;

private:
    UIView* owner_ = nullptr;
    UIViewController* modalController_ = nullptr;

    std::vector<Ref<SQLWrapperObjC>> sources();
    Ref<SQLWrapperObjC> openUserDatabase();
    void post(const std::string& message, float progression);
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
    std::array<Ref<UIImage>, kAirfieldSymbolCount> airfieldsSymbols_;
    // Taken at the load, under sourcesLock.
    Ref<MagneticDeclination> mdm_;
    // Monotonic seconds of the last tiles flush; none yet.
    std::optional<double> lastTilesFlush_;
};
