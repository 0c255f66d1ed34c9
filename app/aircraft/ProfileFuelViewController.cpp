#include "app/aircraft/ProfileFuelViewController.h"

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"

ProfileFuelViewController::ProfileFuelViewController() : UITableViewController(UITableViewStyleGrouped)
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

ProfileFuelViewController::~ProfileFuelViewController() { BaseObject::release(profile_); }

void ProfileFuelViewController::setProfile(UnitsAircraftProfile* profile)
{
    BaseObject::setRetained(profile_, profile);
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, "units.fuel"));
    _updateMasterKeyPath();
}

void ProfileFuelViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
}

void ProfileFuelViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (profile_)
        (void)profile_->save();
}

void ProfileFuelViewController::_updateMasterKeyPath()
{
    for (const std::string& kind : keys_)
        if (ProfileTree::boolAt(profile_, "units.fuel." + kind + ".~selected")) {
            masterKeyPath_ = kind;
            return;
        }
}

long ProfileFuelViewController::_numberOfSections() const
{
    // The chosen kind's keys: its groups, and "~selected" standing for section 0.
    if (masterKeyPath_.empty())
        return 1;
    return static_cast<long>(ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, "units.fuel." + masterKeyPath_)).size());
}

std::string ProfileFuelViewController::_keyForSection(long section) const
{
    if (section <= 0 || masterKeyPath_.empty())
        return {};
    const std::vector<std::string> groups =
        ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, "units.fuel." + masterKeyPath_));
    return section - 1 < static_cast<long>(groups.size()) ? groups[section - 1] : std::string();
}

std::vector<std::string> ProfileFuelViewController::rowsOfSection(long section) const
{
    if (section == 0)
        return keys_;
    return ProfileTree::sortedKeys(
        ProfileTree::valueAt(profile_, "units.fuel." + masterKeyPath_ + "." + _keyForSection(section)));
}

std::string ProfileFuelViewController::_keyPathForIndexPath(const NSIndexPath* indexPath) const
{
    const std::vector<std::string> rows = rowsOfSection(indexPath->section());
    if (indexPath->row() < 0 || indexPath->row() >= static_cast<long>(rows.size()))
        return {};
    if (indexPath->section() == 0)
        return "units.fuel." + rows[indexPath->row()] + ".~selected";
    return "units.fuel." + masterKeyPath_ + "." + _keyForSection(indexPath->section()) + "." + rows[indexPath->row()];
}

long ProfileFuelViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return static_cast<long>(rowsOfSection(section).size());
}

Ref<NSString> ProfileFuelViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section == 0 ? nullptr : AircraftInterfaceFiles::localized(_keyForSection(section));
}

Ref<UITableViewCell> ProfileFuelViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = UITableViewCellDequeue::dequeueCellWithIdentifier("CheckmarkCell", tableView);
    if (!cell)
        return nullptr;
    const std::string keyPath = _keyPathForIndexPath(indexPath);
    cell->textLabel()->setText(AircraftInterfaceFiles::localized(rowsOfSection(indexPath->section())[indexPath->row()]));
    cell->setAccessoryType(ProfileTree::boolAt(profile_, keyPath) ? UITableViewCellAccessoryCheckmark
                                                                  : UITableViewCellAccessoryNone);
    UITableViewCellKeyPath::setKeyPath(cell.get(), ProfileTree::nsString(keyPath));
    return cell;
}

void ProfileFuelViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    std::vector<std::string> keyPaths;
    const long rows = tableView_numberOfRowsInSection(tableView, indexPath->section());
    for (long row = 0; row < rows; ++row)
        keyPaths.push_back(_keyPathForIndexPath(NSIndexPath::indexPathForRow(row, indexPath->section()).get()));
    ProfileTree::writeSingleChoice(profile_, keyPaths, static_cast<size_t>(indexPath->row()));
    if (indexPath->section() == 0)
        _updateMasterKeyPath();
    // Sections come and go with the kind; the stand-in's animations end at once.
    tableView->reloadData();
}
