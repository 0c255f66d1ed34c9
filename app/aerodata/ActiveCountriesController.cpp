/*
 * Keeps the set of switched-off countries and shows it as a table sorted by first letter. The
 * constructor reads both lists and groups the names; after that the country list and its grouping
 * stay fixed, and only the dismissed names change. A tap or an answer to the alert changes those
 * names under the lock, saves them to disk and then reloads the table, whose cells ask for the
 * state again. The lock must be free before saving, because saving takes it again to copy the
 * names.
 */
#include "app/aerodata/ActiveCountriesController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// The texts of a property-list array of strings in the file; empty when the
// file is missing or is no such list (other entries are skipped).
std::vector<std::string> readNames(const std::string& path)
{
    std::vector<std::string> names;
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, nullptr);
    Ref<NSObject> list = data ? NSPropertyListSerialization::propertyListWithData(data.get(), nullptr) : nullptr;
    // The cast gives null for a missing file, unreadable data and a list of another kind alike, so
    // all three end in an empty result.
    auto* array = dynamic_cast<NSArray*>(list.get());
    for (std::size_t i = 0; array && i < array->count(); ++i) {
        if (auto* name = dynamic_cast<NSString*>(array->objectAtIndex(i).get()))
            names.push_back(name->text());
    }
    return names;
}

Ref<NSString> localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get()); }

// Works on the first byte, not the first character: "france" gives "F", while a name starting with
// a multi-byte UTF-8 letter gives a key outside "A" to "Z". The cast to unsigned char is needed
// because toupper is undefined for negative values other than EOF.
std::string sectionKey(const std::string& name)
{
    return name.empty() ? std::string() : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
}

} // namespace

ActiveCountriesController* ActiveCountriesController::sharedController()
{
    // Never destroyed: the database owner's thread may read it at exit.
    static ActiveCountriesController* const shared = [] {
        auto* controller = new ActiveCountriesController();
        // This reference is never given back, so the shared object survives when the screens
        // holding it let go.
        controller->retain();
        controller->tabBarItem()->setImage(UIImage::imageNamed("earth.png"));
        return controller;
    }();
    return shared;
}

ActiveCountriesController::ActiveCountriesController()
    : allCountries_(readNames(NSBundle::mainBundle()->resourcePath()->text() + "/Countries.plist")),
      dismissed_(readNames(dismissedCountriesPath()))
{
    // Names keep the resource's order within their letter. A name whose key is no letter from "A"
    // to "Z" is stored here too but gets no row, although it still counts in getActiveCountries.
    for (const std::string& name : allCountries_)
        sortedCountries_[sectionKey(name)].push_back(name);
    setTitle(localized("kActiveCountries"));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        localized("edit"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem*) { showSelectionAlert(); }));
}

std::string ActiveCountriesController::dismissedCountriesPath()
{
    return DeviceHome::documentsPath() + "/DismissedCountries.plist";
}

std::vector<std::string> ActiveCountriesController::getActiveCountries() const
{
    // The result is built as a copy under the lock, so the caller can go on using it while the
    // main thread changes the set.
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> active;
    for (const std::string& name : allCountries_) {
        if (std::find(dismissed_.begin(), dismissed_.end(), name) == dismissed_.end())
            active.push_back(name);
    }
    return active;
}

bool ActiveCountriesController::isCountryActive(const std::string& country) const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Only the dismissed names are searched, which is why an unknown name comes out as active.
    return std::find(dismissed_.begin(), dismissed_.end(), country) == dismissed_.end();
}

std::vector<std::string> ActiveCountriesController::dismissedCountries() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return dismissed_;
}

void ActiveCountriesController::toggleCountry(const std::string& country)
{
    {
        // The inner block releases the lock before saveDismissed, which locks the same mutex
        // through dismissedCountries. A std::mutex cannot be locked twice by one thread, so saving
        // inside the block would hang or worse.
        std::lock_guard<std::mutex> guard(lock_);
        auto found = std::find(dismissed_.begin(), dismissed_.end(), country);
        if (found != dismissed_.end())
            dismissed_.erase(found);
        else
            dismissed_.push_back(country);
    }
    saveDismissed();
}

void ActiveCountriesController::selectAll()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        dismissed_.clear();
    }
    saveDismissed();
}

void ActiveCountriesController::deselectAll()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Replaces the list instead of adding to it, so a dismissed name that is not among
        // allCountries_ is dropped here.
        dismissed_ = allCountries_;
    }
    saveDismissed();
}

void ActiveCountriesController::showSelectionAlert()
{
    // Cancel takes index 0, which leaves 1 for "kSelectAll" and 2 for "kDeselectAll";
    // alertView_clickedButtonAtIndex relies on this order.
    makeRef<UIAlertView>(localized("kActiveCountries"), localized("kActiveCountriesQuery"), this, localized("cancel"),
                         std::vector<Ref<NSString>> {localized("kSelectAll"), localized("kDeselectAll")})
        ->show();
}

void ActiveCountriesController::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    if (buttonIndex == 1)
        selectAll();
    else if (buttonIndex == 2)
        deselectAll();
    else
        return;
    // The table exists only once loadView has run. Cancel has already returned, so a reload
    // follows a change of the set.
    if (activeCountriesTab_)
        activeCountriesTab_->reloadData();
}

void ActiveCountriesController::saveDismissed() const
{
    // The capacity is a starting size, not a limit; the array grows with longer lists.
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(200);
    // Loops over a copy, so the lock is not held during the slow conversion and file write.
    for (const std::string& name : dismissedCountries())
        list->addObject(NSString::stringWithUTF8String(name.c_str()));
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(list.get(), nullptr);
    std::error_code ignored;  // a folder that cannot be made fails the write
    std::filesystem::create_directories(DeviceHome::documentsPath(), ignored);
    if (!data || !data->writeToFile(dismissedCountriesPath(), 0644, nullptr))
        NSLog("The dismissed countries cannot be written to %s", dismissedCountriesPath().c_str());
}

const std::vector<std::string>& ActiveCountriesController::sections()
{
    static const std::vector<std::string> letters = [] {
        std::vector<std::string> list;
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            list.emplace_back(1, letter);
        return list;
    }();
    return letters;
}

std::size_t ActiveCountriesController::rowsInSection(std::size_t section) const
{
    if (section >= sections().size())
        return 0;
    // Letters without countries have no entry in the map. Using find leaves it that way and works
    // on a const object.
    auto found = sortedCountries_.find(sections()[section]);
    return found == sortedCountries_.end() ? 0 : found->second.size();
}

std::string ActiveCountriesController::contentAtPath(std::size_t section, std::size_t row) const
{
    // This one test covers the section as well: a section past "Z" or a letter without countries
    // has 0 rows, so at() below is reached only with a key that exists.
    if (row >= rowsInSection(section))
        return {};
    return sortedCountries_.at(sections()[section])[row];
}

void ActiveCountriesController::loadView()
{
    activeCountriesTab_ = makeRef<UITableView>(CGRectMake(0, 0, 320, 352), UITableViewStylePlain);
    activeCountriesTab_->setDataSource(this);
    activeCountriesTab_->setDelegate(this);
    setView(activeCountriesTab_);
}

long ActiveCountriesController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<long>(sections().size());
}

long ActiveCountriesController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    // A negative section is turned away before the cast, which would wrap it to a huge unsigned
    // number.
    return section < 0 ? 0 : static_cast<long>(rowsInSection(static_cast<std::size_t>(section)));
}

Ref<NSString> ActiveCountriesController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    // A letter without countries shows no header.
    return section < 0 || rowsInSection(static_cast<std::size_t>(section)) == 0
               ? nullptr
               : NSString::stringWithUTF8String(sections()[static_cast<std::size_t>(section)].c_str());
}

// Texts and colours are set on reused cells as well as new ones, since a reused cell still carries
// the state of another country.
Ref<UITableViewCell> ActiveCountriesController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                               NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("plainCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "plainCell");
    const std::string name =
        contentAtPath(static_cast<std::size_t>(indexPath->section()), static_cast<std::size_t>(indexPath->row()));
    // Read once, so the title's colour and the status line cannot disagree if the set changes in
    // between.
    const bool active = isCountryActive(name);
    cell->textLabel()->setText(NSString::stringWithUTF8String(name.c_str()));
    cell->textLabel()->setTextColor(active ? UIColor::blackColor() : UIColor::lightGrayColor());
    cell->detailTextLabel()->setText(localized(active ? "kEnabled" : "kDisabled"));
    cell->detailTextLabel()->setTextColor(active ? UIColor::colorWithRed(0, 0.75, 0.1, 1) : UIColor::redColor());
    return cell;
}

void ActiveCountriesController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // The country is switched and saved before the reload, so the rebuilt cells already show the
    // new state.
    toggleCountry(
        contentAtPath(static_cast<std::size_t>(indexPath->section()), static_cast<std::size_t>(indexPath->row())));
    tableView->deselectRowAtIndexPath(indexPath, true);
    tableView->reloadData();
}
