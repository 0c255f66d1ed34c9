#include "app/aircraft/ProfilePerformancesViewController.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/aircraft/AircraftProfile.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"

namespace {


bool containsIgnoringCase(const std::string& text, const char* part)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(part) != std::string::npos;
}

// The "%d" reading of a key: 0 when it does not start with a number.
int intValue(const std::string& key)
{
    BaseAutoreleasePool pool;
    return BaseString::stringWithCString(key.c_str())->intValue();
}

} // namespace

ProfilePerformancesViewController::ProfilePerformancesViewController() : UITableViewController(UITableViewStylePlain) {}

ProfilePerformancesViewController::~ProfilePerformancesViewController() { BaseObject::release(profile_); }

void ProfilePerformancesViewController::registerInStoryboard(UIStoryboard* storyboard)
{
    storyboard->registerViewController(kStoryboardIdentifier, [] {
        return Ref<UIViewController>(makeRef<ProfilePerformancesViewController>());
    });
    storyboard->registerPrototypeCell("AddRowCell", [] {
        auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "AddRowCell");
        cell->imageView()->setImage(UIImage::imageNamed("plusgreen"));
        return cell;
    });
    storyboard->registerPrototypeCell(
        "CheckmarkCell", [] { return makeRef<UITableViewCell>(UITableViewCellStyleDefault, "CheckmarkCell"); });
}

void ProfilePerformancesViewController::setProfile(AircraftProfile* profile) { BaseObject::setRetained(profile_, profile); }

void ProfilePerformancesViewController::setDetailInfo(const std::string& detailPath)
{
    detailInfo_ = detailPath;
    BaseAutoreleasePool pool;
    auto* loaded = new AircraftProfile();
    loaded->setPath(baseString(detailPath));
    (void)loaded->load();
    setProfile(loaded);
    BaseObject::release(loaded);
    if (masterPopoverController_ && masterPopoverController_->isPopoverVisible())
        masterPopoverController_->dismissPopoverAnimated(true);
    if (isViewLoaded()) {
        _updateKeys();
        tableView()->reloadData();
    }
}

bool ProfilePerformancesViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation != UIInterfaceOrientationPortraitUpsideDown;
}

BaseObject* ProfilePerformancesViewController::root() const { return ProfileTree::valueAt(profile_, parentKeyPath_); }

void ProfilePerformancesViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    if (parentKeyPath_.empty())
        parentKeyPath_ = "performance";
    _updateKeys();
}

void ProfilePerformancesViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    if (multiChoiceIndexPath_) {
        multiChoiceIndexPath_.reset();
        tableView()->reloadData();
    }
}

void ProfilePerformancesViewController::_updateKeys()
{
    keys_ = ProfileTree::sortedKeys(root());
    inputByKey_ = !keys_.empty() && keys_.back().find("~key") != std::string::npos;
    if (!inputByKey_)
        return;
    // By number; a key reading as 0 (the marker) counts as the largest.
    auto order = [](const std::string& key) {
        const int value = intValue(key);
        return value == 0 ? INT_MAX : value;
    };
    std::stable_sort(keys_.begin(), keys_.end(),
                     [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
}

Ref<NSString> ProfilePerformancesViewController::_unitForKey(const std::string& key) const
{
    const char* unit = "";
    if (key == AircraftInterfaceFiles::kPowerMarker)
        unit = "%";
    else if (key == AircraftInterfaceFiles::kAltitudeMarker)
        unit = "ft";
    else if (containsIgnoringCase(key, "fuelconsumption"))
        unit = "gal/h";
    else if (containsIgnoringCase(key, "tas"))
        unit = "Kts";
    else if (containsIgnoringCase(key, "rpm"))
        unit = "RPM";
    else if (containsIgnoringCase(key, "pressure"))
        unit = "IN HG";
    return NSString::stringWithUTF8String(unit);
}

std::string ProfilePerformancesViewController::keyPathOfRow(long row) const
{
    return parentKeyPath_ + "." + keys_[static_cast<size_t>(row)];
}

bool ProfilePerformancesViewController::isAddRow(const NSIndexPath* indexPath) const
{
    return inputByKey_ && indexPath->row() == static_cast<long>(keys_.size()) - 1;
}

long ProfilePerformancesViewController::tableView_numberOfRowsInSection(UITableView*, long)
{
    return static_cast<long>(keys_.size());
}

Ref<NSString> ProfilePerformancesViewController::tableView_titleForHeaderInSection(UITableView*, long)
{
    return inputByKey_ ? AircraftInterfaceFiles::pluralOf(keys_.back()) : nullptr;
}

Ref<UITableViewCell> ProfilePerformancesViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    UIStoryboard* storyboard = UIStoryboard::storyboardWithName("Main");
    const std::string& key = keys_[static_cast<size_t>(indexPath->row())];
    const std::string keyPath = keyPathOfRow(indexPath->row());
    BaseObject* value = ProfileTree::valueAt(profile_, keyPath);
    Ref<UITableViewCell> cell;
    if (isAddRow(indexPath)) {
        cell = storyboard->dequeueReusableCellWithIdentifier("AddRowCell", tableView);
        if (cell)
            cell->textLabel()->setText(AircraftInterfaceFiles::localized(AircraftInterfaceFiles::kAddNew));
    } else if (ProfileTree::isBoolean(value)) {
        cell = storyboard->dequeueReusableCellWithIdentifier("CheckmarkCell", tableView);
        if (cell) {
            cell->textLabel()->setText(AircraftInterfaceFiles::localized(key));
            cell->setAccessoryType(static_cast<BaseNumber*>(value)->boolValue() ? UITableViewCellAccessoryCheckmark
                                                                                : UITableViewCellAccessoryNone);
        }
    } else {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier(AircraftInterfaceFiles::kPerformanceInputCell,
                                                                 tableView);
        auto* input = dynamic_cast<UITextInputCell*>(cell.get());
        if (input && dynamic_cast<BaseNumber*>(value)) {
            input->setDoc(profile_);
            input->label()->setText(AircraftInterfaceFiles::localized(key));
            input->setInput(nsObjectFromBaseObject(value));
            input->postfix()->setText(_unitForKey(key));
        } else if (input) {
            // A nested level: the field only shows what the level holds.
            input->textField()->setEnabled(false);
            input->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
            if (inputByKey_) {
                input->label()->setText(AircraftInterfaceFiles::localized(keys_.back()));
                input->setInput(NSString::stringWithUTF8String(key.c_str()));
                input->postfix()->setText(_unitForKey(keys_.back()));
            } else {
                input->label()->setText(AircraftInterfaceFiles::localized(key));
                std::string chosen;
                for (const std::string& option : ProfileTree::sortedKeys(value))
                    if (ProfileTree::boolAt(value, option)) {
                        chosen = option;
                        break;
                    }
                input->setInput(AircraftInterfaceFiles::localized(chosen));
                input->postfix()->setText(NSString::stringWithUTF8String(""));
            }
        }
    }
    if (!cell) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "app.aircraft", "No cell for the performance row %s",
                                  keyPath.c_str());
        return nullptr;
    }
    UITableViewCellKeyPath::setKeyPath(cell.get(), nsString(keyPath));
    if (!navigationItem()->rightBarButtonItem() && inputByKey_ && !isAddRow(indexPath))
        navigationItem()->setRightBarButtonItem(Ref<UIBarButtonItem>(editButtonItem()));
    return cell;
}

UITableViewCellEditingStyle ProfilePerformancesViewController::tableView_editingStyleForRowAtIndexPath(
    UITableView*, NSIndexPath* indexPath)
{
    return inputByKey_ && !isAddRow(indexPath) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void ProfilePerformancesViewController::tableView_commitEditingStyle(UITableView* tableView,
                                                                     UITableViewCellEditingStyle style,
                                                                     NSIndexPath* indexPath)
{
    if (style != UITableViewCellEditingStyleDelete || !inputByKey_ || isAddRow(indexPath))
        return;
    BaseAutoreleasePool pool;
    (void)profile_->setValueForKeyPath(nullptr, baseString(keyPathOfRow(indexPath->row())), nullptr, 0);
    _updateKeys();
    tableView->reloadData();
}

void ProfilePerformancesViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (isAddRow(indexPath)) {
        section_ = indexPath->section();
        keyPathAddCell_ = keyPathOfRow(indexPath->row());
        Ref<NSString> header = tableView_titleForHeaderInSection(tableView, indexPath->section());
        auto alert = makeRef<UIAlertView>(
            NSString::stringWithUTF8String(("Please enter " + (header ? header->text() : std::string())).c_str()),
            nullptr, this, nullptr, std::vector<Ref<NSString>>{NSString::stringWithUTF8String("OK")});
        alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
        alert->textFieldAtIndex(0)->setKeyboardType(UIKeyboardTypeNumberPad);
        alert->textFieldAtIndex(0)->setPlaceholder(NSString::stringWithUTF8String("new value"));
        alert->show();
        return;
    }
    const std::string keyPath = keyPathOfRow(indexPath->row());
    BaseObject* value = ProfileTree::valueAt(profile_, keyPath);
    if (ProfileTree::isBoolean(value)) {
        std::vector<std::string> keyPaths;
        size_t chosen = 0;
        for (long row = 0; row < static_cast<long>(keys_.size()); ++row)
            if (ProfileTree::isBoolean(ProfileTree::valueAt(profile_, keyPathOfRow(row)))) {
                if (row == indexPath->row())
                    chosen = keyPaths.size();
                keyPaths.push_back(keyPathOfRow(row));
            }
        ProfileTree::writeSingleChoice(profile_, keyPaths, chosen);
        tableView->reloadData();
        return;
    }
    auto* input = dynamic_cast<UITextInputCell*>(tableView->cellForRowAtIndexPath(indexPath));
    if (!input || input->textField()->isEnabled())
        return;
    UINavigationController* navigation = navigationController();
    if (!navigation || navigation->topViewController() != this)
        return;
    Ref<UIViewController> made =
        UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier(kStoryboardIdentifier);
    auto* next = dynamic_cast<ProfilePerformancesViewController*>(made.get());
    if (!next)
        return;
    NSString* label = input->label()->text();
    if (inputByKey_) {
        NSString* number = input->textField()->text();
        next->setTitle(NSString::stringWithUTF8String(
            ((label ? label->text() : "") + ": " + (number ? number->text() : "")).c_str()));
    } else {
        next->setTitle(Ref<NSString>(label));
        multiChoiceIndexPath_ = Ref<NSIndexPath>(indexPath);
    }
    next->setParentKeyPath(keyPath);
    next->setProfile(profile_);
    navigation->pushViewController(made, true);
}

void ProfilePerformancesViewController::alertView_clickedButtonAtIndex(UIAlertView* alertView, long)
{
    UITextField* field = alertView->textFieldAtIndex(0);
    const int number = field && field->text() ? intValue(field->text()->text()) : 0;
    if (number == 0)
        return;
    const size_t dot = keyPathAddCell_.rfind('.');
    const std::string newKeyPath = keyPathAddCell_.substr(0, dot + 1) + std::to_string(number);
    BaseAutoreleasePool pool;
    if (ProfileTree::valueAt(profile_, newKeyPath))
        return;
    BaseObject* marker = ProfileTree::valueAt(profile_, keyPathAddCell_);
    BaseObject* copy = marker ? marker->copy(0) : nullptr;
    if (!copy)
        return;
    (void)profile_->setValueForKeyPath(copy, baseString(newKeyPath), nullptr, 1);
    BaseObject::release(copy);
    _updateKeys();
    tableView()->reloadData();
}

void ProfilePerformancesViewController::splitViewController_willHideViewController(UISplitViewController*,
                                                                                   UIViewController*,
                                                                                   UIBarButtonItem* item,
                                                                                   UIPopoverController* popover)
{
    item->setTitle(AircraftInterfaceFiles::localized(AircraftInterfaceFiles::kMaster));
    navigationItem()->setLeftBarButtonItem(Ref<UIBarButtonItem>(item));
    masterPopoverController_ = Ref<UIPopoverController>(popover);
}

void ProfilePerformancesViewController::splitViewController_willShowViewController(UISplitViewController*,
                                                                                   UIViewController*,
                                                                                   UIBarButtonItem*)
{
    navigationItem()->setLeftBarButtonItem(nullptr);
    masterPopoverController_.reset();
}
