#include "app/shell/InstrumentsLayoutController.h"

#include <algorithm>
#include <string>

#include "app/common/InstrumentLayoutRegistry.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

InstrumentLayoutRegistry*& registry()
{
    static InstrumentLayoutRegistry* installed = nullptr;
    return installed;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

Ref<NSString> localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get()); }

void removeAll(std::vector<std::string>& list, const char* identifier)
{
    list.erase(std::remove(list.begin(), list.end(), identifier), list.end());
}

}  // namespace

InstrumentsLayoutController* InstrumentsLayoutController::sharedController()
{
    // Never released: the registry reads its list after every visit.
    static InstrumentsLayoutController* const shared = [] {
        auto* controller = new InstrumentsLayoutController();
        controller->retain();
        return controller;
    }();
    return shared;
}

void InstrumentsLayoutController::setRegistry(InstrumentLayoutRegistry* installed) { registry() = installed; }

InstrumentsLayoutController::InstrumentsLayoutController()
{
    setTitle(localized("kInstrumentsLayout"));
    tabBarItem()->setImage(UIImage::imageNamed("speed.png"));
}

long InstrumentsLayoutController::highlightCount() { return isTablet() ? 2 : 4; }

void InstrumentsLayoutController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

void InstrumentsLayoutController::viewDidAppear(bool animated)
{
    UITableViewController::viewDidAppear(animated);
    InstrumentLayoutRegistry* modules = registry();
    if (isTablet() && modules)
        modules->popInstrumentsMenuToRoot();
    std::vector<std::string> list;
    list.reserve(12);
    if (modules) {
        for (const std::string& identifier : modules->primaryInstruments())
            list.push_back(identifier);
        for (const std::string& identifier : modules->secondaryInstruments())
            list.push_back(identifier);
        // A saved identifier that names no module has no row to show and
        // would come back into the saved layout.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [modules](const std::string& id) { return !modules->moduleForKey(id); }),
                   list.end());
    }
    removeAll(list, "Configuration");
    if (isTablet()) {
        removeAll(list, "Map");
        removeAll(list, "Flight time");
    }
    instrumentsList_ = std::move(list);
    tableView()->reloadData();
    setEditing(true, false);
}

void InstrumentsLayoutController::viewDidDisappear(bool animated)
{
    UITableViewController::viewDidDisappear(animated);
    if (registry())
        registry()->reloadInstrumentLayout();
}

void InstrumentsLayoutController::viewDidUnload()
{
    UITableViewController::viewDidUnload();
    instrumentsList_.clear();
}

long InstrumentsLayoutController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return section == 0 ? static_cast<long>(instrumentsList_.size()) : 0;
}

Ref<NSString> InstrumentsLayoutController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section != 0)
        return nullptr;
    // The count takes the place of the text's one "%i"; the text is never
    // used as a format of its own.
    std::string header = localized("kReorderInstrumentsInfo")->text();
    const std::size_t at = header.find("%i");
    if (at != std::string::npos)
        header.replace(at, 2, std::to_string(highlightCount()));
    return NSString::stringWithUTF8String(header.c_str());
}

Ref<UITableViewCell> InstrumentsLayoutController::tableView_cellForRowAtIndexPath(UITableView*,
                                                                                 NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    if (indexPath->section() != 0 || row < 0 || row >= static_cast<long>(instrumentsList_.size()))
        return nullptr;
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "InstrumentCell");
    const std::string& identifier = instrumentsList_[static_cast<std::size_t>(row)];
    UIViewController* module = registry() ? registry()->moduleForKey(identifier) : nullptr;
    if (module) {
        cell->textLabel()->setText(Ref<NSString>(module->title()));
        cell->imageView()->setImage(Ref<UIImage>(module->tabBarItem()->image()));
    } else {
        cell->textLabel()->setText(NSString::stringWithUTF8String(identifier.c_str()));
    }
    cell->setShowsReorderControl(true);
    return cell;
}

void InstrumentsLayoutController::tableView_willDisplayCell(UITableView*, UITableViewCell* cell,
                                                            NSIndexPath* indexPath)
{
    cell->setBackgroundColor(indexPath->row() < highlightCount() ? UIColor::colorWithRed(1.0, 0.78, 0.29, 1.0)
                                                                 : UIColor::whiteColor());
}

void InstrumentsLayoutController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void InstrumentsLayoutController::tableView_moveRowAtIndexPath(UITableView*, NSIndexPath* from, NSIndexPath* to)
{
    const long i = from->row();
    const long j = to->row();
    if (i < 0 || i >= static_cast<long>(instrumentsList_.size()))
        return;
    const std::string identifier = instrumentsList_[static_cast<std::size_t>(i)];
    instrumentsList_.erase(instrumentsList_.begin() + i);
    if (j >= 0 && j < static_cast<long>(instrumentsList_.size()))
        instrumentsList_.insert(instrumentsList_.begin() + j, identifier);
    else
        instrumentsList_.push_back(identifier);
}
