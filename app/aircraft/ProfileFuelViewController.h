#pragma once

#include <string>
#include <vector>

#include "kit/ui/FormTableViewController.h"

class UnitsAircraftProfile;

// Chooses how the aircraft counts its fuel: section 0 the kind (by mass or
// by volume), then one choice per option group of the chosen kind (its unit
// and, for volume, the fuel type); every option a boolean of the units
// document. A units document where no kind is chosen shows the kind section
// only, until one is chosen. A choice is written as it is made; leaving the
// screen saves the document.
class ProfileFuelViewController : public FormTableViewController {
public:
    ProfileFuelViewController();
    ~ProfileFuelViewController() override;

    UnitsAircraftProfile* profile() const noexcept { return profile_; }
    // Retained; takes the kinds and the chosen one, and declares the rows.
    void setProfile(UnitsAircraftProfile* profile);
    // The chosen kind ("mass", "volume"); empty while none is chosen.
    const std::string& masterKeyPath() const noexcept { return masterKeyPath_; }

    void viewWillDisappear(bool animated) override;

    void _updateMasterKeyPath();
    long _numberOfSections() const;
    // Empty for section 0 or below.
    std::string _keyForSection(long section) const;
    std::string _keyPathForIndexPath(const NSIndexPath* indexPath) const;

private:
    // The rows of the kinds and of the chosen kind's groups, loaded.
    void declareRows();
    // The key path of a section's choice: "units.fuel" for the kinds, else the group's.
    std::string sectionKeyPath(long section) const;
    // The options of a choice and their key paths, in ascending byte order.
    std::vector<std::string> options(const std::string& choiceKeyPath) const;
    std::vector<std::string> optionKeyPaths(const std::string& choiceKeyPath) const;

    UnitsAircraftProfile* profile_ = nullptr;
    std::vector<std::string> keys_;
    std::string masterKeyPath_;
};
