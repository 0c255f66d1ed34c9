// POIDetailsController: one waypoint in full: identity, symbol, elevation
// and position, its radio frequencies and, for an aerodrome, its runways.
// From its toolbar the pilot selects the waypoint (it goes to whoever
// opened the selector) or shows it on the map.
#pragma once

#include <string>

#include "app/aerodata/POISelectorPaneController.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"

class POIDetailsController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Tags of the identity row's subviews.
    enum WaypointTag : long { kIdentifierTag = 1, kNameTag = 2, kSymbolTag = 3, kElevationTag = 4, kPositionTag = 6 };
    // Tags of the frequency and runway rows' subviews.
    enum RowTag : long { kFirstTag = 1, kSecondTag = 2, kThirdTag = 3 };

    // Over the waypoint database owner (the shared one in the application),
    // which completes the record and takes the selection.
    explicit POIDetailsController(POISelectorPaneController& owner);
    static Ref<POIDetailsController> tempController(POISelectorPaneController& owner);
    // The details of a list's record, completed and titled with its identifier.
    static Ref<POIDetailsController> detailsOf(POISelectorPaneController& owner, NSMutableDictionary* record);

    NSMutableDictionary* waypoint() const noexcept { return waypoint_.get(); }
    void setWaypoint(Ref<NSMutableDictionary> waypoint) { waypoint_ = std::move(waypoint); }
    NSArray* frequencies() const noexcept { return frequencies_.get(); }
    NSArray* runways() const noexcept { return runways_.get(); }
    UITableView* detailTableView() const noexcept { return detailTableView_.get(); }
    UIToolbar* toolbar() const noexcept { return toolbar_.get(); }

    // Completes the record and fills the frequency and runway lists.
    void loadDetails();
    // The record's elevation (feet) in the user's height unit, cut to a whole
    // number ("1411 ft"); "-" without one.
    static std::string elevationText(const NSDictionary* waypoint);
    // "%.03f" of the value read in single precision ("121.500").
    static std::string formattedFrequency(const NSObject* value);
    // Toolbar: the waypoint becomes the selection; or the map pans to it.
    void selectWaypoint(NSObject* sender);
    void showOnMap(NSObject* sender);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 3; }
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    Ref<UITableViewCell> waypointRow(UITableView* tableView);
    Ref<UITableViewCell> frequencyRow(UITableView* tableView, long row);
    Ref<UITableViewCell> runwayRow(UITableView* tableView, long row);

    POISelectorPaneController& owner_;
    Ref<NSMutableDictionary> waypoint_;
    Ref<NSArray> frequencies_;
    Ref<NSArray> runways_;
    Ref<UITableView> detailTableView_;
    Ref<UIToolbar> toolbar_;
};
