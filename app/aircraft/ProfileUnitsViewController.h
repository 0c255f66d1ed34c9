#pragma once

#include "platform/ui/UITableViewController.h"

class UnitsAircraftProfile;

// The units menu of an aircraft: "Weight & Arm" opens the mass and distance
// screen, "Fuel" the fuel units screen, both on the same units document.
// Saves nothing itself.
class ProfileUnitsViewController : public UITableViewController {
public:
    ProfileUnitsViewController();
    ~ProfileUnitsViewController() override;

    UnitsAircraftProfile* profile() const noexcept { return profile_; }
    // Retained.
    void setProfile(UnitsAircraftProfile* profile);

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 1; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

private:
    UnitsAircraftProfile* profile_ = nullptr;
};
