#include "app/aircraft/ProfileWBViewController.h"

#include <algorithm>
#include <cctype>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

bool containsWeight(const std::string& key)
{
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("weight") != std::string::npos;
}

// "row 2": the label of a list entry.
std::string entryLabel(long number)
{
    return AircraftInterfaceFiles::localized(AircraftInterfaceFiles::kRow)->text() + " " + std::to_string(number);
}

long entriesOf(const BaseObject* value)
{
    if (const auto* list = dynamic_cast<const BaseArray*>(value))
        return static_cast<long>(list->count());
    if (const auto* dictionary = dynamic_cast<const BaseDictionary*>(value))
        return static_cast<long>(dictionary->count());
    return 0;
}

} // namespace

ProfileWBViewController::ProfileWBViewController() : UITableViewController(UITableViewStyleGrouped)
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

ProfileWBViewController::~ProfileWBViewController()
{
    BaseObject::release(wbProfile_);
    BaseObject::release(unitsProfile_);
}

void ProfileWBViewController::setWbProfile(WBAircraftProfile* wbProfile, UnitsAircraftProfile* unitsProfile)
{
    BaseObject::setRetained(wbProfile_, wbProfile);
    BaseObject::setRetained(unitsProfile_, unitsProfile);
    if (!isRoot() || !wbProfile_ || !unitsProfile_)
        return;
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(wbProfile_, "WB"));
    wbProfile_->setUnitsProfile(unitsProfile_);
    wbProfile_->convertToDisplayUnits();
}

BaseObject* ProfileWBViewController::parent() const
{
    return isRoot() ? nullptr : ProfileTree::valueAt(wbProfile_, parentKeyPath_);
}

void ProfileWBViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
}

void ProfileWBViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    tableView()->reloadData();
    Ref<Aircraft> current = Aircraft::getDefaultAircraft();
    if (current && wbProfile_ && current->wbProfile() == wbProfile_)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(kDefaultWBProfileChangedNotification), Ref<NSObject>(this), nullptr);
}

void ProfileWBViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    UINavigationController* navigation = navigationController();
    if (!isRoot() || !wbProfile_
        || (navigation && dynamic_cast<ProfileWBViewController*>(navigation->visibleViewController())))
        return;
    // Going back, not deeper: store in kilograms and centimetres.
    wbProfile_->convertToInternalUnits();
    (void)wbProfile_->save();
}

Ref<NSString> ProfileWBViewController::_unitForKey(const std::string& key) const
{
    if (key == "arm")
        return AircraftInterfaceFiles::armUnit(unitsProfile_);
    if (containsWeight(key))
        return AircraftInterfaceFiles::weightUnit(unitsProfile_);
    return NSString::stringWithUTF8String("");
}

long ProfileWBViewController::numberOfSectionsInTableView(UITableView*)
{
    if (isRoot())
        return static_cast<long>(keys_.size());
    BaseObject* level = parent();
    return dynamic_cast<BaseArray*>(level) ? entriesOf(level) : (level ? 1 : 0);
}

long ProfileWBViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    if (isRoot())
        return section < static_cast<long>(keys_.size())
                   ? entriesOf(ProfileTree::valueAt(wbProfile_, "WB." + keys_[section]))
                   : 0;
    BaseObject* level = parent();
    auto* list = dynamic_cast<BaseArray*>(level);
    if (!list)
        return entriesOf(level);
    BaseObject* entry = list->objectAtIndex(static_cast<uint32_t>(section + 1));
    if (!entry || dynamic_cast<BaseArray*>(entry))
        return 1;
    return entriesOf(entry);
}

ProfileWBViewController::Row ProfileWBViewController::rowAt(const NSIndexPath* indexPath) const
{
    const long section = indexPath->section();
    const long row = indexPath->row();
    Row result;
    auto dictionaryRow = [&](const std::string& prefix, BaseObject* dictionary) {
        const std::vector<std::string> keys = ProfileTree::sortedKeys(dictionary);
        if (row < static_cast<long>(keys.size())) {
            result.labelKey = keys[row];
            result.keyPath = prefix + "." + keys[row];
            result.value = ProfileTree::valueAt(wbProfile_, result.keyPath);
        }
    };
    if (isRoot()) {
        const std::string prefix = "WB." + keys_[section];
        BaseObject* value = ProfileTree::valueAt(wbProfile_, prefix);
        if (auto* list = dynamic_cast<BaseArray*>(value)) {
            result.keyPath = prefix + "." + std::to_string(row + 1);
            result.value = list->objectAtIndex(static_cast<uint32_t>(row + 1));
            result.label = entryLabel(row + 1);
        } else {
            dictionaryRow(prefix, value);
        }
        return result;
    }
    BaseObject* level = parent();
    if (!dynamic_cast<BaseArray*>(level)) {
        dictionaryRow(parentKeyPath_, level);
        return result;
    }
    const std::string entryPath = parentKeyPath_ + "." + std::to_string(section + 1);
    BaseObject* entry = ProfileTree::valueAt(wbProfile_, entryPath);
    if (dynamic_cast<BaseDictionary*>(entry)) {
        dictionaryRow(entryPath, entry);
    } else {
        result.keyPath = entryPath;
        result.value = entry;
        if (entry)
            result.label = entryLabel(section + 1);
    }
    return result;
}

Ref<NSString> ProfileWBViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return isRoot() && section < static_cast<long>(keys_.size()) ? AircraftInterfaceFiles::localized(keys_[section])
                                                                 : nullptr;
}

Ref<UITableViewCell> ProfileWBViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                              NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    const Row row = rowAt(indexPath);
    Ref<UITableViewCell> cell;
    Ref<NSString> label = row.label.empty() ? AircraftInterfaceFiles::localized(row.labelKey)
                                            : nsString(row.label);
    if (!row.value) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("AddRowCell", tableView);
        if (cell)
            cell->textLabel()->setText(AircraftInterfaceFiles::localized(AircraftInterfaceFiles::kAddData));
    } else if (ProfileTree::isBoolean(row.value)) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("CheckmarkCell", tableView);
        if (cell) {
            cell->textLabel()->setText(label);
            cell->setAccessoryType(static_cast<BaseNumber*>(row.value)->boolValue() ? UITableViewCellAccessoryCheckmark
                                                                                    : UITableViewCellAccessoryNone);
        }
    } else if (dynamic_cast<BaseNumber*>(row.value) || dynamic_cast<BaseString*>(row.value)) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("UITextInputPostfixedCell", tableView);
        if (auto* input = dynamic_cast<UITextInputCell*>(cell.get())) {
            input->setDoc(wbProfile_);
            input->label()->setText(label);
            input->setInput(nsObjectFromBaseObject(row.value));
            input->postfix()->setText(_unitForKey(row.labelKey));
            // A cell laid out without a picture has dropped its image view.
            if (UIImageView* image = input->cellImage())
                image->setImage(UIImage::imageNamed(row.labelKey == "arm" ? "wb_arm" : row.labelKey));
        }
    } else if (dynamic_cast<BaseDictionary*>(row.value) || dynamic_cast<BaseArray*>(row.value)) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("DisclosureCell", tableView);
        if (cell) {
            cell->imageView()->setImage(UIImage::imageNamed(row.labelKey));
            cell->textLabel()->setText(label);
        }
    }
    if (!cell)
        return nullptr;
    UITableViewCellKeyPath::setKeyPath(cell.get(), nsString(row.keyPath));
    if (!navigationItem()->rightBarButtonItem() && canDelete(indexPath))
        navigationItem()->setRightBarButtonItem(Ref<UIBarButtonItem>(editButtonItem()));
    return cell;
}

bool ProfileWBViewController::canDelete(const NSIndexPath* indexPath) const
{
    if (isRoot()) {
        const std::string& key = keys_[indexPath->section()];
        const long rows = entriesOf(ProfileTree::valueAt(wbProfile_, "WB." + key));
        return (key == "1_seats" || key == "3_baggage") && indexPath->row() < rows - 1;
    }
    auto* list = dynamic_cast<BaseArray*>(parent());
    return list && indexPath->row() == 0 && indexPath->section() + 1 < static_cast<long>(list->count());
}

UITableViewCellEditingStyle ProfileWBViewController::tableView_editingStyleForRowAtIndexPath(UITableView*,
                                                                                             NSIndexPath* indexPath)
{
    return canDelete(indexPath) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void ProfileWBViewController::tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                                           NSIndexPath* indexPath)
{
    if (style != UITableViewCellEditingStyleDelete || !canDelete(indexPath))
        return;
    // Below the root the whole entry goes; later entries move up by one.
    const std::string keyPath =
        isRoot() ? rowAt(indexPath).keyPath : parentKeyPath_ + "." + std::to_string(indexPath->section() + 1);
    BaseAutoreleasePool pool;
    (void)wbProfile_->setValueForKeyPath(nullptr, BaseString::stringWithCString(keyPath.c_str()), nullptr, 0);
    tableView->reloadData();
}

void ProfileWBViewController::addEntry(const Row& row)
{
    const size_t dot = row.keyPath.rfind('.');
    if (dot == std::string::npos)
        return;
    BaseAutoreleasePool pool;
    BaseObject* templateEntry = ProfileTree::valueAt(wbProfile_, row.keyPath.substr(0, dot + 1) + "0");
    if (!templateEntry)
        return;
    BaseObject* copy = templateEntry->copy(0);
    (void)wbProfile_->setValueForKeyPath(copy, BaseString::stringWithCString(row.keyPath.c_str()), nullptr, 1);
    BaseObject::release(copy);
}

void ProfileWBViewController::pushLevel(const Row& row, NSString* title)
{
    UINavigationController* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this)
        return;
    auto next = makeRef<ProfileWBViewController>();
    next->setTitle(Ref<NSString>(title));
    next->setParentKeyPath(row.keyPath);
    next->setWbProfile(wbProfile_, unitsProfile_);
    navigation->pushViewController(next, true);
}

void ProfileWBViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const Row row = rowAt(indexPath);
    if (!row.value) {
        addEntry(row);
        tableView->reloadData();
    } else if (ProfileTree::isBoolean(row.value)) {
        std::vector<std::string> keyPaths;
        size_t chosen = 0;
        const long rows = tableView_numberOfRowsInSection(tableView, indexPath->section());
        for (long other = 0; other < rows; ++other) {
            const Row candidate = rowAt(NSIndexPath::indexPathForRow(other, indexPath->section()).get());
            if (!ProfileTree::isBoolean(candidate.value))
                continue;
            if (other == indexPath->row())
                chosen = keyPaths.size();
            keyPaths.push_back(candidate.keyPath);
        }
        ProfileTree::writeSingleChoice(wbProfile_, keyPaths, chosen);
        tableView->reloadData();
    } else if (dynamic_cast<BaseDictionary*>(row.value) || dynamic_cast<BaseArray*>(row.value)) {
        UITableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath);
        pushLevel(row, cell ? cell->textLabel()->text() : nullptr);
    }
}
