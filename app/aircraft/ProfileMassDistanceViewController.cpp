#include "app/aircraft/ProfileMassDistanceViewController.h"

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"

ProfileMassDistanceViewController::ProfileMassDistanceViewController()
    : UITableViewController(UITableViewStyleGrouped)
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

ProfileMassDistanceViewController::~ProfileMassDistanceViewController() { BaseObject::release(profile_); }

void ProfileMassDistanceViewController::setProfile(UnitsAircraftProfile* profile)
{
    BaseObject::setRetained(profile_, profile);
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, "units.weightArm"));
}

void ProfileMassDistanceViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
}

void ProfileMassDistanceViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (profile_)
        (void)profile_->save();
}

std::string ProfileMassDistanceViewController::_keyForSection(long section) const
{
    return section >= 0 && section < static_cast<long>(keys_.size()) ? keys_[section] : std::string();
}

std::vector<std::string> ProfileMassDistanceViewController::optionsOfSection(long section) const
{
    return ProfileTree::sortedKeys(ProfileTree::valueAt(profile_, "units.weightArm." + _keyForSection(section)));
}

std::string ProfileMassDistanceViewController::_keyPathForIndexPath(const NSIndexPath* indexPath) const
{
    const std::vector<std::string> options = optionsOfSection(indexPath->section());
    if (indexPath->row() < 0 || indexPath->row() >= static_cast<long>(options.size()))
        return {};
    return "units.weightArm." + _keyForSection(indexPath->section()) + "." + options[indexPath->row()];
}

long ProfileMassDistanceViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return static_cast<long>(optionsOfSection(section).size());
}

Ref<NSString> ProfileMassDistanceViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return AircraftInterfaceFiles::localized(_keyForSection(section));
}

Ref<UITableViewCell> ProfileMassDistanceViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = UITableViewCellDequeue::dequeueCellWithIdentifier("CheckmarkCell", tableView);
    if (!cell)
        return nullptr;
    const std::string keyPath = _keyPathForIndexPath(indexPath);
    cell->textLabel()->setText(AircraftInterfaceFiles::localized(optionsOfSection(indexPath->section())[indexPath->row()]));
    cell->setAccessoryType(ProfileTree::boolAt(profile_, keyPath) ? UITableViewCellAccessoryCheckmark
                                                                  : UITableViewCellAccessoryNone);
    UITableViewCellKeyPath::setKeyPath(cell.get(), ProfileTree::nsString(keyPath));
    return cell;
}

void ProfileMassDistanceViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    std::vector<std::string> keyPaths;
    const long rows = tableView_numberOfRowsInSection(tableView, indexPath->section());
    for (long row = 0; row < rows; ++row)
        keyPaths.push_back(_keyPathForIndexPath(NSIndexPath::indexPathForRow(row, indexPath->section()).get()));
    ProfileTree::writeSingleChoice(profile_, keyPaths, static_cast<size_t>(indexPath->row()));
    tableView->reloadData();
}
