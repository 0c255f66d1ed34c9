// WaypointsOptionsController: the map's waypoint options. Its aerodromes row
// shows the runway filter's current choice and opens the runway filter.
// Main thread only.
#pragma once

#include <functional>

#include "platform/ui/UITableViewController.h"

class WaypointsOptionsController : public UITableViewController {
public:
    // A new screen titled "Waypoints options".
    static Ref<WaypointsOptionsController> tempWaypointsOptionsController();

    WaypointsOptionsController();

    // The runway filter's screen, which lives outside the map, installed at
    // start-up; without it the aerodromes row opens nothing.
    static void setRunwayFilterController(std::function<Ref<UIViewController>()> make);

    void viewWillAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView*) override { return 1; }
    long tableView_numberOfRowsInSection(UITableView*, long section) override { return section == 0 ? 1 : 0; }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* table, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;
};
