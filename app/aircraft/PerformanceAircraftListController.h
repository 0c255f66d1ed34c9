#pragma once

#include <string>
#include <vector>

#include "platform/ui/UISplitViewController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITableViewController.h"

class ProfilePerformancesViewController;

// The master side of the performance tables' split view: the aircraft of
// the aircraft list folder; choosing one shows its performance tables (its
// general profile document) on the detail side. Nothing else in the
// application opens the performance tables; the aircraft detail screens link
// to this split view through the storyboard.
class PerformanceAircraftListController : public UITableViewController {
public:
    static constexpr char kSplitIdentifier[] = "performancesSplitController";

    explicit PerformanceAircraftListController(ProfilePerformancesViewController* detail);

    // Registers the split view (this list beside a performance table screen)
    // and the performance table screen in the storyboard.
    static void registerInStoryboard(UIStoryboard* storyboard);

    // The folder names of the list, sorted.
    const std::vector<std::string>& aircraftNames() const noexcept { return names_; }

    void viewWillAppear(bool animated) override;
    long tableView_numberOfRowsInSection(UITableView*, long) override { return static_cast<long>(names_.size()); }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }

private:
    ProfilePerformancesViewController* detail_;  // not retained: the split view holds it
    std::vector<std::string> names_;
};
