#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class UnitsAircraftProfile;

// Chooses the units of the weight-and-balance figures: one single-choice
// section per group of "units.weightArm" ("arm": centimetres or inches,
// "weight": kilograms or pounds). Saves the units document when it leaves
// the screen.
class ProfileMassDistanceViewController : public UITableViewController {
public:
    ProfileMassDistanceViewController();
    ~ProfileMassDistanceViewController() override;

    UnitsAircraftProfile* profile() const noexcept { return profile_; }
    // Retained.
    void setProfile(UnitsAircraftProfile* profile);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInTableView(UITableView*) override { return _numberOfSections(); }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }

    long _numberOfSections() const { return 2; }
    std::string _keyForSection(long section) const;
    std::string _keyPathForIndexPath(const NSIndexPath* indexPath) const;

private:
    std::vector<std::string> optionsOfSection(long section) const;

    UnitsAircraftProfile* profile_ = nullptr;
    std::vector<std::string> keys_;
};
