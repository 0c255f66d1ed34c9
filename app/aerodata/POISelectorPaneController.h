// POISelectorPaneController: the waypoint selector. The waypoint databases
// it names (install, open, lookups, backup, restore, repair) are a
// WaypointDatabases, the shared one for the shared selector: its operations
// below forward there.
//
// It also draws the aerodrome symbols that show the main runway's direction
// (the list cells' and the map's) and answers memory warnings by having the
// map drop its cached tiles.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/aerodata/NearbyWaypointsSearch.h"
#include "app/aerodata/POISelectorOwner.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointExchange.h"
#include "app/aerodata/WaypointSymbolProvider.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIViewController.h"

class POISelectorPaneController : public UIViewController,
                                  public NearbyWaypointsSearch,
                                  public WaypointSymbolProvider {
public:
    static constexpr const char* kLoadProgressNotification = WaypointDatabases::kLoadProgressNotification;
    static constexpr const char* kLoadDoneNotification = WaypointDatabases::kLoadDoneNotification;
    static constexpr const char* kSummaryColumns = WaypointDatabases::kSummaryColumns;

    // Index 0: the aerodrome without runway direction; index i from 1 to 18:
    // the aerodrome symbol turned by (i - 1) x 10 degrees.
    static constexpr int kAirfieldSymbolCount = 19;
    // Tiles are flushed at most once in this many seconds of warnings.
    static constexpr double kTilesFlushInterval = 60;

    // Made on first use over the shared databases; the waypoint cells take
    // their symbols from it.
    static POISelectorPaneController* sharedPOIDatabase();
    // Over databases of its own that open nothing until loadDatabase (tests
    // make their own owners); builds the airfield symbols (main thread).
    POISelectorPaneController();
    // Over the given databases.
    explicit POISelectorPaneController(Ref<WaypointDatabases> databases);

    // The databases the selector works on.
    WaypointDatabases* databases() const noexcept { return databases_.get(); }

    // The selector: a tab container of the nearby list and the search, each
    // in its own navigation stack, made once over the shared owner.
    static UITabBarController* POISelector();
    // Shows the selector modally, animated, over the application's root
    // screen (the tablet's main screen, as a form sheet; the phone's tab
    // bar), which it records; answers the shared controller.
    static POISelectorPaneController* presentPOISelectorPane();
    // The one the selection is made for; not retained, and kept after the
    // selector closes.
    void setOwner(POISelectorOwner* owner) noexcept { owner_ = owner; }
    POISelectorOwner* owner() const noexcept { return owner_; }
    // The screen the selector was presented from, dismissed from when it
    // closes; not retained.
    UIViewController* modalController() const noexcept { return modalController_; }
    void setModalController(UIViewController* controller) noexcept { modalController_ = controller; }
    // The record the pilot tapped in a list.
    NSMutableDictionary* selectedWaypoint() const noexcept { return selectedWaypoint_.get(); }
    void setSelectedWaypoint(Ref<NSMutableDictionary> waypoint) { selectedWaypoint_ = std::move(waypoint); }
    // The selected record, completed, goes to the owner as a copy without
    // its symbol; then the selector closes. Without a selection it only closes.
    void select(NSObject* sender);
    // A list's record chosen: it becomes the selection, which is selected.
    void chooseWaypoint(NSMutableDictionary* record, NSObject* sender);
    // Closes the selector without a choice.
    void cancel(NSObject* sender);

    // ---- the databases (WaypointDatabases) -------------------------------------
    // The load notifications come from this selector.
    void loadDatabase() { databases_->loadDatabase(this); }
    Ref<SQLWrapperObjC> userDatabase() { return databases_->userDatabase(); }
    bool executeQuery(const std::string& sql, const std::vector<std::string>& parameters,
                      NSMutableArray* resultStorage)
    {
        return databases_->executeQuery(sql, parameters, resultStorage);
    }
    void backupUserWaypoints() { databases_->backupUserWaypoints(); }
    bool restoreUserWaypoints() { return databases_->restoreUserWaypoints(); }
    void checkGeoIndexes() { databases_->checkGeoIndexes(); }
    void importCustomDataPLD3() { databases_->importCustomDataPLD3(this); }
    void userDatabaseDidChange() { databases_->userDatabaseDidChange(); }

    static std::string databasesPath() { return WaypointDatabases::databasesPath(); }
    static std::string backupPath() { return WaypointDatabases::backupPath(); }
    static std::string databasePath() { return WaypointDatabases::databasePath(); }
    static std::string backupFilePath() { return WaypointDatabases::backupFilePath(); }
    Ref<NSArray> states() { return databases_->states(); }
    Ref<NSArray> cachedContent() { return databases_->cachedContent(); }

    Ref<NSMutableDictionary> findWaypointWithDBID(const std::string& rowId)
    {
        return databases_->findWaypointWithDBID(rowId);
    }
    Ref<NSMutableDictionary> findWaypointWithIdent(const std::string& identifier, const NSDictionary* closestFromWaypoint)
    {
        return databases_->findWaypointWithIdent(identifier, closestFromWaypoint);
    }
    Ref<NSMutableDictionary> findAirportWithIdent(const std::string& identifier, bool loadDetails = true)
    {
        return databases_->findAirportWithIdent(identifier, loadDetails);
    }
    Ref<NSMutableDictionary> findWaypointAtLon(double longitude, double latitude, double maxDistance)
    {
        return databases_->findWaypointAtLon(longitude, latitude, maxDistance);
    }
    Ref<NSMutableDictionary> findWaypointClosestFromWaypoint(const NSDictionary* record, double* distance)
    {
        return databases_->findWaypointClosestFromWaypoint(record, distance);
    }
    void addNearbyWaypoints(NSMutableArray* list, double longitude, double latitude, double radiusNM)
    {
        databases_->addNearbyWaypoints(list, longitude, latitude, radiusNM);
    }
    void addNearbyWaypointsWithMask(NSMutableArray* list, double longitude, double latitude, double radiusNM,
                                    int mask) override
    {
        databases_->addNearbyWaypointsWithMask(list, longitude, latitude, radiusNM, mask);
    }
    void searchWaypoint(const std::string& text, const std::string& country, NSMutableArray* result)
    {
        databases_->searchWaypoint(text, country, result);
    }
    void searchWaypoint(const std::string& text, NSMutableArray* result) { databases_->searchWaypoint(text, result); }
    void loadFromPrimaryPath(const std::string& country, const std::string* state)
    {
        databases_->loadFromPrimaryPath(country, state);
    }
    void loadWaypointDetails(NSMutableDictionary* record) { databases_->loadWaypointDetails(record); }
    void _loadWaypointDetails(NSMutableDictionary* record) { databases_->_loadWaypointDetails(record); }
    void lockAndBeginSQLDB() { databases_->lockAndBeginSQLDB(); }
    void unlockAndCommitSQLDB() { databases_->unlockAndCommitSQLDB(); }
    Ref<NSArray> getFrequenciesForWaypoint(const NSDictionary* record)
    {
        return databases_->getFrequenciesForWaypoint(record);
    }
    void filterAirfieldsIfNeeded(NSMutableArray* list) { databases_->filterAirfieldsIfNeeded(list); }
    void fixRunwayOrientationForAirportID(const std::string& identifier)
    {
        databases_->fixRunwayOrientationForAirportID(identifier);
    }

    // ---- the user's files of the transfer page (WaypointExchange) ------------
    Ref<NSArray> availableVirtualFiles() { return exchange_->availableVirtualFiles(); }
    Ref<NSData> virtualItemForID(const NSString* fileID) { return exchange_->virtualItemForID(fileID); }
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog)
    {
        return exchange_->importItem(item, withID, resultLog);
    }
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID)
    {
        return exchange_->deleteVirtualItemWithID(fileID);
    }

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
    Ref<WaypointDatabases> databases_;
    Ref<WaypointExchange> exchange_;
    POISelectorOwner* owner_ = nullptr;
    UIViewController* modalController_ = nullptr;
    Ref<NSMutableDictionary> selectedWaypoint_;
    std::array<Ref<UIImage>, kAirfieldSymbolCount> airfieldsSymbols_;
    // Monotonic seconds of the last tiles flush; none yet.
    std::optional<double> lastTilesFlush_;
};
