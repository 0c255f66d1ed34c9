// The flight information screen: the next waypoint with its bearing,
// distance, time en route and arrival, the ground speed, track, altitude and
// distance flown, and the accuracy and coordinates of the position, refreshed
// in place at every position update. Its shared instance also keeps two
// values other parts use: the distance flown (set by the flight-event
// detector) and the nearest airfield (read by the detector's approach check),
// refreshed every 60 s while the screen is shown and when a next waypoint is
// set. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"

class AirportsDatabase;
class SensorsManager;

class NavigationValues : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Seconds between two looks for the nearest airfield while shown.
    static constexpr double kNearestAirfieldInterval = 60;
    static constexpr char kIdentifier[] = "Flight information";
    static constexpr char kTabImage[] = "navplan.png";
    // The section names, also the keys of their localised headers.
    static constexpr char kWaypointSection[] = "Waypoint";
    static constexpr char kNavigationSection[] = "#Navigation";
    static constexpr char kGPSInfoSection[] = "#GPS Info";

    // Made on first use and kept.
    static NavigationValues* sharedController();
    // A new screen on the process's sensors and aerodromes.
    static Ref<NavigationValues> tempController();

    // Both borrowed; a null one is the process's own, asked only when the
    // screen reads it (so that making the screen starts no sensors hub).
    NavigationValues(SensorsManager* sensors, AirportsDatabase* airports);
    ~NavigationValues() override;

    // The nearest airfield's waypoint dictionary; nil when none is known.
    const Ref<NSDictionary>& nearestAirfield() const { return nearestAirfield_; }
    void setNearestAirfield(Ref<NSDictionary> airfield) { nearestAirfield_ = std::move(airfield); }
    // Metres; 0 at start. Shown at the next refresh.
    double distanceFlown() const { return distanceFlown_; }
    void setDistanceFlown(double metres) { distanceFlown_ = metres; }
    const Ref<NSDictionary>& nextWaypoint() const { return nextWaypoint_; }
    // Keeps the target waypoint (nil: none), looks for the nearest airfield
    // and shows the waypoint's section (or no longer).
    void setNextWaypoint(Ref<NSDictionary> waypoint);
    const Ref<NSString>& identifier() const { return identifier_; }
    // Also the screen's title, localised.
    void setIdentifier(Ref<NSString> identifier);
    UITableView* tableView() const { return tableView_.get(); }

    // The nearest aerodrome at the current position while the sensors have a
    // valid fix; none otherwise.
    void checkNearestAirField();
    // The refresh at a position update: the rows the table shows change in place.
    void didUpdateGPSInfo();

    // The sections shown, in order: the waypoint's only while one is set.
    std::vector<std::string> sections() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    SensorsManager* sensors() const;
    void makeWaypointCells();
    void releaseCells();
    void stopRefresh();
    void observePositions();
    void stopObservingPositions();
    void reloadTable();
    // The waypoint's labels from the present position.
    void updateWaypointLabels();
    // The row's label and value, read now.
    void fillNavigationCell(UITableViewCell* cell, long row) const;
    void fillGPSInfoCell(UITableViewCell* cell, long row) const;
    long gpsInfoRowCount() const;

    SensorsManager* sensors_;
    AirportsDatabase* airports_;
    Ref<NSTimer> refreshTimer_;
    Ref<NSDictionary> nextWaypoint_;
    Ref<NSDictionary> nearestAirfield_;
    Ref<NSString> identifier_;
    double distanceFlown_ = 0;
    bool observing_ = false;

    Ref<UITableView> tableView_;
    Ref<UITableViewCell> nextCell_, brgDistCell_, eteEtaCell_;
    Ref<UILabel> nextIdent_, nextName_, nextBearing_, nextDist_, nextETE_, nextETA_;
    Ref<UIImageView> nextSymbol_;
};
