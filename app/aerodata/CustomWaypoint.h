// CustomWaypoint: the editor of one user waypoint, a list of its fields
// whose rows depend on its type (identity, type, country, position, and an
// aerodrome's runways and frequencies or a navaid's frequency and channel).
// Each row opens the field's own screen on the same record.
//
// Pushed from the user waypoints screen it saves when the pilot goes back;
// presented by the map with Cancel and Done, Done saves and Cancel writes
// nothing. A waypoint the store refuses (no coordinates) is not taken as
// saved: the editor says so, and a modal one stays open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/POICoordinateController.h"
#include "platform/ui/UINavigationController.h"

class ActiveCountriesController;
class CustomWaypointsController;
class Units;

class CustomWaypoint : public AbstractListController {
public:
    // What the editor and its field screens work with.
    struct Services {
        CustomWaypointsController& store;
        const Units& units;
        const ActiveCountriesController& countries;
        // The aircraft's position for the coordinate screen's "use current".
        POICoordinateController::PositionSource currentPosition;
    };
    // Told the row id of a waypoint a modal editor stored.
    using SavedHandler = std::function<void(const std::string& rowId)>;

    explicit CustomWaypoint(Services services);

    // A new editor titled "kWaypointEditor".
    static Ref<CustomWaypoint> tempController(Services services);
    // A navigation stack holding a new modal editor (handed back in
    // `editor` for its record), for the map's "store this point".
    static Ref<UINavigationController> tempNavigationController(Ref<CustomWaypoint>& editor, Services services);

    std::string nibName() const override { return "CustomWaypoint"; }
    bool modal() const noexcept { return modal_; }
    void setModal(bool modal) noexcept { modal_ = modal; }
    void setSavedHandler(SavedHandler handler) { saved_ = std::move(handler); }

    // The row keys of the record's type.
    const std::vector<std::string>& waypointLayout() const;
    bool isWaypointRow(long row) const;
    // Done: saves, tells the map and closes; a refused save keeps the editor open.
    void closeModal();
    // Cancel: closes, writing nothing and dropping the deletions asked for.
    void cancelModal();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Going back from a pushed editor saves.
    void viewDidDisappear(bool animated) override;

    long tableView_numberOfRowsInSection(UITableView*, long) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    // The text a row shows; empty when the field is not set.
    std::string valueForKey(const std::string& key) const;

private:
    // The field screen of a row key.
    Ref<AbstractListController> editorForKey(const std::string& key);
    // Saves through the store; false (and the pilot told why) when nothing was written.
    bool save(std::string& rowId);
    // Closes the presented stack the editor is the root of.
    void dismissEditor();

    Services services_;
    SavedHandler saved_;
    bool modal_ = false;
    bool once_ = false;
};
