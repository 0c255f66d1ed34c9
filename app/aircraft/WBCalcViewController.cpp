#include "app/aircraft/WBCalcViewController.h"

#include <algorithm>
#include <cctype>

#include "app/aircraft/Aircraft.h"
#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/aircraft/ProfileTree.h"
#include "app/aircraft/ProfileWBViewController.h"
#include "app/aircraft/WBEnvelopeViewController.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "kit/ui/UITextInputCell.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "pelindor/aircraft/WBCalculation.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

bool containsWeight(const std::string& key)
{
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("weight") != std::string::npos;
}

std::string entryLabel(long number) { return AircraftInterfaceFiles::localized(AircraftInterfaceFiles::kRow)->text() + " " + std::to_string(number); }

// The keys of a dictionary in display order, without the station's label.
std::vector<std::string> loadKeys(BaseObject* dictionary)
{
    std::vector<std::string> keys = ProfileTree::sortedKeys(dictionary);
    keys.erase(std::remove(keys.begin(), keys.end(), "~tag"), keys.end());
    return keys;
}

std::string tagOf(BaseObject* entry)
{
    auto* station = dynamic_cast<BaseDictionary*>(entry);
    BaseObject* tag = BaseDictionary::objectForCStringKey(station, "~tag");
    if (!tag)
        return {};
    BaseAutoreleasePool pool;
    BaseString* text = BaseObject::stringFromObject(tag, nullptr);
    return text ? std::string(text->view()) : std::string();
}

// A text of the texts dictionary, its "%@" filled in order.
Ref<NSString> localizedMessage(const char* key, std::initializer_list<std::string> arguments)
{
    BaseAutoreleasePool pool;
    BaseObject* text = BaseLocalizationManager::sharedManager()->localizedString(BaseString::stringWithCString(key), nullptr);
    auto* string = dynamic_cast<BaseString*>(text);
    std::string message = string ? std::string(string->view()) : key;
    for (const std::string& argument : arguments) {
        const size_t at = message.find("%@");
        if (at == std::string::npos)
            break;
        message.replace(at, 2, argument);
    }
    return NSString::stringWithUTF8String(message.c_str());
}

} // namespace

WBCalcViewController::WBCalcViewController() : UITableViewController(UITableViewStyleGrouped)
{
    setContentSizeForViewInPopover(CGSizeMake(320, 480));
    calculateButton_ = UIBarButtonItem::itemWithTitle(nsString("Calculate"), UIBarButtonItemStyleDone,
                                                      [this](UIBarButtonItem*) { calculate(); });
}

WBCalcViewController::~WBCalcViewController()
{
    stopObserving();
    BaseObject::release(calc_);
    BaseObject::release(wbProfile_);
}

WBCalcViewController* WBCalcViewController::sharedController()
{
    static WBCalcViewController* const shared = [] {
        WBCalcViewController* calculator = keptForever(new WBCalcViewController);
        calculator->setTitle(nsString("W&B Calc"));
        calculator->tabBarItem()->setImage(UIImage::imageNamed("calculator"));
        return calculator;
    }();
    return shared;
}

void WBCalcViewController::openFromConfiguration(UIViewController* configuration)
{
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(Aircraft::kDefaultAircraftKey).get());
    auto* name = dynamic_cast<NSString*>(stored.get());
    Ref<NSString> message;
    if (!aircraft || !aircraft->savePath() || !name) {
        message = localizedMessage(AircraftInterfaceFiles::kDefaultProfileMissingMsg, {});
    } else {
        BaseAutoreleasePool pool;
        const bool folderExists = BaseFile::existsAtPath(aircraft->aircraftInfo()->folderPath());
        WBAircraftProfile* profile = folderExists ? aircraft->wbProfile() : nullptr;
        BaseString* missing = profile ? profile->missingDataMessage() : nullptr;
        if (!folderExists)
            message = localizedMessage(AircraftInterfaceFiles::kDefaultProfileMissingMsg, {});
        else if (!profile)
            message = localizedMessage(AircraftInterfaceFiles::kProfileInvalid, {name->text()});
        else if (missing)
            message = localizedMessage(AircraftInterfaceFiles::kProfileIncompleteMsg, {name->text(), std::string(missing->view())});
    }
    if (message) {
        auto alert = makeRef<UIAlertView>(localizedMessage(AircraftInterfaceFiles::kWarning, {}), message, nullptr,
                                          localizedMessage(AircraftInterfaceFiles::kOk, {}), std::vector<Ref<NSString>>{});
        alert->show();
        return;
    }
    WBCalcViewController* calculator = sharedController();
    calculator->setTitle(NSString::stringWithUTF8String(("W&B: " + name->text()).c_str()));
    UINavigationController* navigation = configuration ? configuration->navigationController() : nullptr;
    if (navigation && navigation->topViewController() == configuration)
        navigation->pushViewController(Ref<UIViewController>(calculator), true);
}

void WBCalcViewController::setWbProfile(WBAircraftProfile* profile)
{
    WBAircraftProfile* copy = profile ? new WBAircraftProfile(profile) : nullptr;
    BaseObject::release(wbProfile_);
    wbProfile_ = copy;
}

UnitsAircraftProfile* WBCalcViewController::unitsProfile() const
{
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    return aircraft ? aircraft->unitsProfile() : nullptr;
}

BaseObject* WBCalcViewController::parent() const
{
    return isRoot() || !calc_ ? nullptr : ProfileTree::valueAt(calc_, parentKeyPath_);
}

void WBCalcViewController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
}

void WBCalcViewController::buildCalculation()
{
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    UnitsAircraftProfile* units = unitsProfile();
    if (!aircraft || !units || !aircraft->wbProfile())
        return;
    setWbProfile(aircraft->wbProfile());
    keys_.clear();
    wbProfile_->setUnitsProfile(units);
    wbProfile_->removeIncompleteEntries();
    wbProfile_->convertToDisplayUnits();
    calc_ = new WBCalculation(wbProfile_, units);
    keys_ = ProfileTree::sortedKeys(ProfileTree::valueAt(calc_, "WB.weightsLocations"));
    navigationItem()->setRightBarButtonItem(calculateButton_);
    if (!observing_) {
        observing_ = true;
        for (const char* name :
             {ProfileWBViewController::kDefaultWBProfileChangedNotification, AircraftInfo::kCurrentAircraftDidChangeNotification})
            NSNotificationCenter::defaultCenter()->addObserver(this, [this](NSNotification*) { wbProfileChanged(); },
                                                               nsString(name).get(), nullptr);
    }
}

void WBCalcViewController::stopObserving()
{
    if (observing_)
        NSNotificationCenter::defaultCenter()->removeObserver(this);
    observing_ = false;
}

void WBCalcViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    if (isRoot() && !calc_)
        buildCalculation();
    if (calc_)
        calc_->convertToDisplayUnits();
    tableView()->reloadData();
}

void WBCalcViewController::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (calc_)
        calc_->convertToInternalUnits();
}

void WBCalcViewController::wbProfileChanged()
{
    if (!isRoot())
        return;
    if (UINavigationController* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(false);
    BaseObject::release(calc_);
    calc_ = nullptr;
    keys_.clear();
    navigationItem()->setRightBarButtonItem(nullptr);
    stopObserving();
    if (isViewLoaded())
        tableView()->reloadData();
}

void WBCalcViewController::calculate()
{
    UINavigationController* navigation = navigationController();
    if (!calc_ || !navigation || navigation->topViewController() != this)
        return;
    auto result = makeRef<WBEnvelopeViewController>();
    result->setCalculation(calc_, unitsProfile());
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(Aircraft::kDefaultAircraftKey).get());
    if (auto* name = dynamic_cast<NSString*>(stored.get()))
        result->setTitle(NSString::stringWithUTF8String(("Calculation: " + name->text()).c_str()));
    navigation->pushViewController(result, true);
}

Ref<NSString> WBCalcViewController::_unitForKey(const std::string& key) const
{
    UnitsAircraftProfile* units = unitsProfile();
    if (key == "arm")
        return AircraftInterfaceFiles::armUnit(units);
    if (key == "volume")
        return AircraftInterfaceFiles::fuelUnit(units);
    if (containsWeight(key))
        return AircraftInterfaceFiles::weightUnit(units);
    return nsString("");
}

long WBCalcViewController::numberOfSectionsInTableView(UITableView*)
{
    if (isRoot())
        return static_cast<long>(keys_.size());
    BaseObject* level = parent();
    if (auto* list = dynamic_cast<BaseArray*>(level))
        return static_cast<long>(list->count());
    return level ? 1 : 0;
}

long WBCalcViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    if (isRoot()) {
        auto* list = dynamic_cast<BaseArray*>(ProfileTree::valueAt(calc_, "WB.weightsLocations." + keys_[section]));
        return list ? static_cast<long>(list->count()) : 0;
    }
    BaseObject* level = parent();
    if (auto* list = dynamic_cast<BaseArray*>(level)) {
        BaseObject* entry = list->objectAtIndex(static_cast<uint32_t>(section));
        return dynamic_cast<BaseArray*>(entry) ? 1 : static_cast<long>(loadKeys(entry).size());
    }
    return static_cast<long>(loadKeys(level).size());
}

WBCalcViewController::Row WBCalcViewController::rowAt(const NSIndexPath* indexPath) const
{
    const long section = indexPath->section();
    const long row = indexPath->row();
    Row result;
    if (isRoot()) {
        result.keyPath = "WB.weightsLocations." + keys_[section] + "." + std::to_string(row);
        result.value = ProfileTree::valueAt(calc_, result.keyPath);
        const std::string tag = dynamic_cast<BaseDictionary*>(result.value) ? tagOf(result.value) : std::string();
        result.label = !tag.empty() ? tag : entryLabel(row + 1);
        return result;
    }
    BaseObject* level = parent();
    std::string prefix = parentKeyPath_;
    BaseObject* entry = level;
    if (auto* list = dynamic_cast<BaseArray*>(level)) {
        prefix += "." + std::to_string(section);
        entry = list->objectAtIndex(static_cast<uint32_t>(section));
        if (dynamic_cast<BaseArray*>(entry)) {
            result.keyPath = prefix;
            result.value = entry;
            result.label = entryLabel(section + 1);
            return result;
        }
    }
    const std::vector<std::string> keys = loadKeys(entry);
    if (row < static_cast<long>(keys.size())) {
        result.key = keys[row];
        result.keyPath = prefix + "." + keys[row];
        result.value = ProfileTree::valueAt(calc_, result.keyPath);
    }
    return result;
}

Ref<NSString> WBCalcViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (isRoot())
        return section < static_cast<long>(keys_.size()) ? AircraftInterfaceFiles::localized(keys_[section]) : nullptr;
    auto* list = dynamic_cast<BaseArray*>(parent());
    const std::string tag = list ? tagOf(list->objectAtIndex(static_cast<uint32_t>(section))) : std::string();
    return tag.empty() ? nullptr : AircraftInterfaceFiles::localized(tag);
}

Ref<UITableViewCell> WBCalcViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                           NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    const Row row = rowAt(indexPath);
    Ref<UITableViewCell> cell;
    if (dynamic_cast<BaseNumber*>(row.value) || dynamic_cast<BaseString*>(row.value)) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("UITextInputPostfixedCell", tableView);
        if (auto* input = dynamic_cast<UITextInputCell*>(cell.get())) {
            input->setDoc(calc_);
            input->label()->setText(AircraftInterfaceFiles::localized(row.key));
            input->setInput(nsObjectFromBaseObject(row.value));
            input->postfix()->setText(_unitForKey(row.key));
            if (UIImageView* image = input->cellImage())
                image->setImage(UIImage::imageNamed(row.key));
        }
    } else if (row.value) {
        cell = UITableViewCellDequeue::dequeueCellWithIdentifier("DisclosureCell", tableView);
        if (cell)
            cell->textLabel()->setText(AircraftInterfaceFiles::localized(row.label));
    }
    if (cell)
        UITableViewCellKeyPath::setKeyPath(cell.get(), nsString(row.keyPath));
    return cell;
}

void WBCalcViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const Row row = rowAt(indexPath);
    UINavigationController* navigation = navigationController();
    if ((dynamic_cast<BaseDictionary*>(row.value) || dynamic_cast<BaseArray*>(row.value)) && navigation
        && navigation->topViewController() == this) {
        auto next = makeRef<WBCalcViewController>();
        UITableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath);
        next->setTitle(cell ? Ref<NSString>(cell->textLabel()->text()) : nullptr);
        next->parentKeyPath_ = row.keyPath;
        next->calc_ = BaseObject::retain(calc_);
        navigation->pushViewController(next, true);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}
