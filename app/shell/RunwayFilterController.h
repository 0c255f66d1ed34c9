// RunwayFilterController: the runway filter of the map's aerodromes, a value
// picker of minimum runway lengths (index stored under "runwaysFilter") with
// a second section holding the paved-runways-only switch
// ("pavedRunwayOnly").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/shell/MultivaluesSettingController.h"

class UISwitch;

class RunwayFilterController : public MultivaluesSettingController {
public:
    // Created on first use, titled "Runways filter"; lives for the process.
    static RunwayFilterController* sharedController();
    // The ten choice texts, index 0 "Display all" (RunwayFilter's).
    static const std::vector<std::string>& values();
    // What the map does once the filter has changed (searching its nearby
    // waypoints again), installed by the map at start-up.
    static void setFilterChanged(std::function<void()> action);

    // The length in feet the choice stands for (RunwayFilter's).
    int getMinimumSizeForSetting(int index) const;

    RunwayFilterController();
    UISwitch* pavedOnlySwitch() const noexcept { return pavedOnlySwitch_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    Ref<UITableViewCell> pavedOnlyCell_;
    Ref<UISwitch> pavedOnlySwitch_;
};
