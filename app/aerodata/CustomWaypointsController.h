// CustomWaypointsController: the waypoints the user makes by hand, with their
// runways and frequencies, stored in the user waypoint database (rows with
// "custom" 1 and this store's tags, ids from 500000) and grouped by country
// in memory for the user waypoints screen.
//
// A save is one transaction: the deletions the runway and frequency lists
// asked for since the last save, the new ids and every row of the waypoint
// are written together or not at all, and saves never interleave. A waypoint
// without coordinates is refused rather than put at 0°, 0°. Every value is
// bound.
//
// As a screen it lists the user waypoints by country under a first section
// that makes a new one; a row opens the waypoint editor, which saves through
// this store when the user comes back, and the list is read again each time
// the screen shows. The Edit button offers deleting rows, a backup and a
// restore of the whole user database.
//
// The older store, one property list of records per country in the folder
// "CustomWaypoints" of the documents, can still be read and written; a
// country whose name cannot be a file name of that folder is refused.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

class WaypointDatabases;

class CustomWaypointsController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UIActionSheetDelegate,
                                  public UIAlertViewDelegate {
public:
    static constexpr char kWaypointTag[] = "Pelindor user waypoint";
    static constexpr char kRunwayTag[] = "Pelindor user runways";
    static constexpr char kFrequencyTag[] = "Pelindor user frequencies";
    static constexpr long long kFirstId = 500000;

    static CustomWaypointsController* sharedController();
    // Writes through the owner's user database (borrowed owner).
    explicit CustomWaypointsController(WaypointDatabases* owner);

    // Rebuilds the grouping from the database.
    void loadWaypoints();
    void loadWaypointRunways(NSMutableDictionary* record);
    void loadWaypointFrequencies(NSMutableDictionary* record);
    // The waypoint's row id, or nil when nothing was written (no identifier,
    // no coordinates, or a statement failed and the save was rolled back).
    Ref<NSString> addWaypoint(NSMutableDictionary* record);
    // Removes the waypoint and the runways and frequencies this store wrote
    // for it, unless another user waypoint still has its identifier.
    bool removeWaypoint(const std::string& rowId, const std::string& identifier);
    // Remembered, and carried out by the next save.
    void deleteRunway(const std::string& rowId);
    void deleteFrequency(const std::string& rowId);
    // Forgets the deletions asked for since the last save: the editor that
    // asked for them was cancelled or its save refused.
    void discardPendingDeletions();
    bool validateWaypoint(const NSDictionary* record, const std::string& identifier);
    void searchWaypoint(const std::string& prefix, NSMutableArray* result);
    // Records closer than the radius, in the user's distance unit.
    void addNearbyWaypoints(NSMutableArray* result, double longitude, double latitude, double radius,
                            bool forceUpdate);

    // The older property-list store.
    static std::string customWaypointsDirectory();
    // A new store (not the shared one) holding the older store's records.
    static Ref<CustomWaypointsController> legacyWaypointsController(WaypointDatabases* owner);
    // Rebuilds the grouping from the folder's files.
    void loadLegacyWaypoints();
    // The list of the record's country, made (and the country listed) when new.
    NSMutableArray* countryArrayForWaypoint(const NSDictionary* record);
    // Files the record under its country, writes that country's file and
    // drops the files of countries left empty; false, with nothing written,
    // when the file cannot be written.
    [[nodiscard]] bool addWaypointLegacy(NSMutableDictionary* record);

    const std::vector<std::string>& countries() const { return countries_; }
    const std::map<std::string, Ref<NSMutableArray>>& waypoints() const { return waypoints_; }

    // ---- the user waypoints screen ----------------------------------------
    // The editor of one waypoint record, pushed when a row is selected; the
    // editor's area installs it (main thread). Until then no editor opens.
    using EditorMaker = std::function<Ref<UIViewController>(Ref<NSMutableDictionary> waypoint)>;
    static void setEditorMaker(EditorMaker maker);

    UITableView* customWaypointsTable() const noexcept { return customWaypointsTable_.get(); }
    void loadView() override;
    void viewDidLoad() override;
    // The list is read again, so what an editor saved shows at once.
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    // Ends the table's editing, or offers removing, backup and restore.
    void editTable();

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;
    // 0 deletes rows, 1 backs up, 2 asks before a restore; cancel does nothing.
    void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    // The restore question: 1 replaces the user database with the backup.
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    Ref<SQLWrapperObjC> userDB();
    bool run(SQLWrapperObjC* database, const std::string& sql, const std::vector<std::string>& parameters,
             NSMutableArray* rows = nullptr);
    long long newId(SQLWrapperObjC* database, const char* table);
    bool writeRows(SQLWrapperObjC* database, NSMutableDictionary* record, std::string& rowId);
    // Writes a country's file whole; a failure is reported.
    bool writeLegacyFile(const std::string& country, const NSArray* records);
    // Sorts the country titles and puts the new-waypoint section first.
    void sortCountries();
    void forEachRecord(const std::function<void(NSMutableDictionary*)>& visit);
    // The record of a country row, or nil.
    NSMutableDictionary* recordAt(const NSIndexPath* indexPath) const;
    void showEditButton();
    void restoreFromBackup();

    WaypointDatabases* owner_;
    std::mutex saveLock_;
    std::vector<std::string> pendingRunwayDeletions_;
    std::vector<std::string> pendingFrequencyDeletions_;
    std::vector<std::string> countries_;
    std::map<std::string, Ref<NSMutableArray>> waypoints_;
    Ref<UITableView> customWaypointsTable_;
};
