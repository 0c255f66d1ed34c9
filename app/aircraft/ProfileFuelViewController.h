#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class UnitsAircraftProfile;

// Chooses how the aircraft counts its fuel: section 0 the kind (by mass or
// by volume), then one single-choice section per option group of the chosen
// kind (its unit and, for volume, the fuel type). A units document where no
// kind is chosen shows the kind section only, until one is chosen. Saves the
// units document when it leaves the screen.
class ProfileFuelViewController : public UITableViewController {
public:
    ProfileFuelViewController();
    ~ProfileFuelViewController() override;

    UnitsAircraftProfile* profile() const noexcept { return profile_; }
    // Retained; takes the kinds and the chosen one.
    void setProfile(UnitsAircraftProfile* profile);
    // The chosen kind ("mass", "volume"); empty while none is chosen.
    const std::string& masterKeyPath() const noexcept { return masterKeyPath_; }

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

    void _updateMasterKeyPath();
    long _numberOfSections() const;
    // Empty for section 0 or below.
    std::string _keyForSection(long section) const;
    std::string _keyPathForIndexPath(const NSIndexPath* indexPath) const;

private:
    // The row keys of a section: the kinds, or the options of a group.
    std::vector<std::string> rowsOfSection(long section) const;

    UnitsAircraftProfile* profile_ = nullptr;
    std::vector<std::string> keys_;
    std::string masterKeyPath_;
};
