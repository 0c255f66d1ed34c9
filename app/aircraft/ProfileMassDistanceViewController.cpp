#include "app/aircraft/ProfileMassDistanceViewController.h"

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"

namespace {

constexpr char kWeightArm[] = "units.weightArm";

}  // namespace

ProfileMassDistanceViewController::ProfileMassDistanceViewController()
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
    // Every row is a choice, loaded with the rows; none chosen (-1) is saved as every option false.
    setModel(
        [this](const FormRow& row) -> FormValue { return ProfileTree::chosenIndex(profile_, optionKeyPaths(row.key)); },
        [this](const FormRow& row, const FormValue& value) {
            const auto chosen = static_cast<size_t>(std::get<long>(value));
            ProfileTree::writeSingleChoice(profile_, optionKeyPaths(row.key), chosen);
        });
    // A unit is written as it is chosen.
    setListener([this](const FormRow&) { save(); });
}

ProfileMassDistanceViewController::~ProfileMassDistanceViewController() { BaseObject::release(profile_); }

void ProfileMassDistanceViewController::setProfile(UnitsAircraftProfile* profile)
{
    BaseObject::setRetained(profile_, profile);
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, kWeightArm));
    std::vector<Section> sections;
    for (long section = 0; section < _numberOfSections(); ++section) {
        const std::string key = _keyForSection(section);
        const std::string group = groupKeyPath(key);
        sections.push_back({AircraftInterfaceFiles::localized(key)->text(),
                            {FormRow::choice(group, AircraftInterfaceFiles::localized(ProfileTree::sortedKeys(
                                                        ProfileTree::valueAt(profile_, group))))}});
    }
    setSections(std::move(sections));
    load();
}

void ProfileMassDistanceViewController::viewWillDisappear(bool animated)
{
    FormTableViewController::viewWillDisappear(animated);
    if (profile_)
        (void)profile_->save();
}

std::string ProfileMassDistanceViewController::_keyForSection(long section) const
{
    return section >= 0 && section < static_cast<long>(keys_.size()) ? keys_[section] : std::string();
}

std::string ProfileMassDistanceViewController::groupKeyPath(const std::string& key)
{
    return std::string(kWeightArm) + "." + key;
}

std::vector<std::string> ProfileMassDistanceViewController::optionKeyPaths(const std::string& groupKeyPath) const
{
    std::vector<std::string> keyPaths;
    for (const std::string& option : ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, groupKeyPath)))
        keyPaths.push_back(groupKeyPath + "." + option);
    return keyPaths;
}

std::string ProfileMassDistanceViewController::_keyPathForIndexPath(const NSIndexPath* indexPath) const
{
    const std::vector<std::string> keyPaths = optionKeyPaths(groupKeyPath(_keyForSection(indexPath->section())));
    const long row = indexPath->row();
    return row >= 0 && row < static_cast<long>(keyPaths.size()) ? keyPaths[row] : std::string();
}
