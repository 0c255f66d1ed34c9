#pragma once

#include <string>
#include <vector>

#include "kit/ui/FormTableViewController.h"

class UnitsAircraftProfile;

// Chooses the units of the weight-and-balance figures: one choice per group
// of "units.weightArm" ("arm": centimetres or inches, "weight": kilograms or
// pounds), whose options are booleans, one of them true. A choice is written
// into the units document as it is made; leaving the screen saves the
// document.
class ProfileMassDistanceViewController : public FormTableViewController {
public:
    ProfileMassDistanceViewController();
    ~ProfileMassDistanceViewController() override;

    UnitsAircraftProfile* profile() const noexcept { return profile_; }
    // Retained; the screen's rows are declared and loaded from it.
    void setProfile(UnitsAircraftProfile* profile);

    void viewWillDisappear(bool animated) override;

    long _numberOfSections() const { return 2; }
    std::string _keyForSection(long section) const;
    std::string _keyPathForIndexPath(const NSIndexPath* indexPath) const;

private:
    // The key path of a section's group, and of its options in ascending byte order.
    static std::string groupKeyPath(const std::string& key);
    std::vector<std::string> optionKeyPaths(const std::string& groupKeyPath) const;

    UnitsAircraftProfile* profile_ = nullptr;
    std::vector<std::string> keys_;
};
