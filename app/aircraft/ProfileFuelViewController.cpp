#include "app/aircraft/ProfileFuelViewController.h"

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"

namespace {

constexpr char kFuel[] = "units.fuel";

}  // namespace

ProfileFuelViewController::ProfileFuelViewController()
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
    // Every row is a choice, loaded with the rows; none chosen (-1) is saved as every option false.
    setModel(
        [this](const FormRow& row) -> FormValue { return ProfileTree::chosenIndex(profile_, optionKeyPaths(row.key)); },
        [this](const FormRow& row, const FormValue& value) {
            const auto chosen = static_cast<size_t>(std::get<long>(value));
            ProfileTree::writeSingleChoice(profile_, optionKeyPaths(row.key), chosen);
        });
    // An option is written as it is chosen; a new kind brings its own groups.
    setListener([this](const FormRow& row) {
        save();
        if (row.key == kFuel) {
            _updateMasterKeyPath();
            declareRows();
        }
    });
}

ProfileFuelViewController::~ProfileFuelViewController() { BaseObject::release(profile_); }

void ProfileFuelViewController::setProfile(UnitsAircraftProfile* profile)
{
    BaseObject::setRetained(profile_, profile);
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, kFuel));
    _updateMasterKeyPath();
    declareRows();
}

void ProfileFuelViewController::declareRows()
{
    std::vector<Section> sections;
    for (long section = 0; section < _numberOfSections(); ++section) {
        const std::string keyPath = sectionKeyPath(section);
        sections.push_back({AircraftInterfaceFiles::localized(_keyForSection(section))->text(),
                            {FormRow::choice(keyPath, AircraftInterfaceFiles::localized(options(keyPath)))}});
    }
    setSections(std::move(sections));
    load();
}

void ProfileFuelViewController::viewWillDisappear(bool animated)
{
    FormTableViewController::viewWillDisappear(animated);
    if (profile_)
        (void)profile_->save();
}

void ProfileFuelViewController::_updateMasterKeyPath()
{
    for (const std::string& kind : keys_)
        if (ProfileTree::boolAt(profile_, std::string(kFuel) + "." + kind + ".~selected")) {
            masterKeyPath_ = kind;
            return;
        }
}

long ProfileFuelViewController::_numberOfSections() const
{
    // The chosen kind's keys: its groups, and "~selected" standing for section 0.
    if (masterKeyPath_.empty())
        return 1;
    return static_cast<long>(
        ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, std::string(kFuel) + "." + masterKeyPath_)).size());
}

std::string ProfileFuelViewController::_keyForSection(long section) const
{
    if (section <= 0 || masterKeyPath_.empty())
        return {};
    const std::vector<std::string> groups =
        ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, std::string(kFuel) + "." + masterKeyPath_));
    return section - 1 < static_cast<long>(groups.size()) ? groups[section - 1] : std::string();
}

std::string ProfileFuelViewController::sectionKeyPath(long section) const
{
    if (section == 0)
        return kFuel;
    return std::string(kFuel) + "." + masterKeyPath_ + "." + _keyForSection(section);
}

std::vector<std::string> ProfileFuelViewController::options(const std::string& choiceKeyPath) const
{
    if (choiceKeyPath == kFuel)
        return keys_;
    return ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, choiceKeyPath));
}

std::vector<std::string> ProfileFuelViewController::optionKeyPaths(const std::string& choiceKeyPath) const
{
    // A kind is chosen by its "~selected", a group's option by itself.
    const std::string suffix = choiceKeyPath == kFuel ? ".~selected" : "";
    std::vector<std::string> keyPaths;
    for (const std::string& option : options(choiceKeyPath))
        keyPaths.push_back(choiceKeyPath + "." + option + suffix);
    return keyPaths;
}

std::string ProfileFuelViewController::_keyPathForIndexPath(const NSIndexPath* indexPath) const
{
    const std::vector<std::string> keyPaths = optionKeyPaths(sectionKeyPath(indexPath->section()));
    const long row = indexPath->row();
    return row >= 0 && row < static_cast<long>(keyPaths.size()) ? keyPaths[row] : std::string();
}
