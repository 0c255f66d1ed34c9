#include "app/aerodata/CountryController.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

} // namespace

CountryController::CountryController(const ActiveCountriesController& countries) : countries_(countries)
{
}

void CountryController::viewDidLoad()
{
    AbstractListController::viewDidLoad();
    setTitle(localizedNSString(nsText("waypoint_country").get()));
    const std::vector<std::string>& countries = countries_.allCountries();
    Ref<NSMutableArray> names = NSMutableArray::arrayWithCapacity(countries.size());
    for (const std::string& name : countries) {
        if (!name.empty())  // the section letter is the first character
            names->addObject(nsText(name));
    }
    setContent(names);
    sortCountriesInSections();
}

void CountryController::sortCountriesInSections()
{
    sortedCountries_.clear();
    sections_.clear();
    for (std::size_t i = 0; content() && i < content()->count(); ++i) {
        const std::string name = content()->peekObjectAtIndex(i)->description();
        if (name.empty())
            continue;
        const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
        auto [entry, isNew] = sortedCountries_.try_emplace(letter);
        if (isNew)
            sections_.push_back(letter);
        entry->second.push_back(name);
    }
    if (isViewLoaded())
        tableView()->reloadData();
}

const std::vector<std::string>* CountryController::namesInSection(long section) const
{
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return nullptr;
    return &sortedCountries_.at(sections_[static_cast<std::size_t>(section)]);
}

std::string CountryController::contentAtIndexPath(const NSIndexPath* indexPath) const
{
    const std::vector<std::string>* names = namesInSection(indexPath->section());
    const long row = indexPath->row();
    return names && row >= 0 && row < static_cast<long>(names->size()) ? (*names)[static_cast<std::size_t>(row)]
                                                                         : std::string();
}

Ref<NSIndexPath> CountryController::indexPathForContentValue(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    const std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    auto section = std::find(sections_.begin(), sections_.end(), letter);
    if (section == sections_.end())
        return nullptr;
    const std::vector<std::string>& names = sortedCountries_.at(letter);
    auto row = std::find(names.begin(), names.end(), name);
    if (row == names.end())
        return nullptr;
    return NSIndexPath::indexPathForRow(row - names.begin(), section - sections_.begin());
}

void CountryController::viewDidAppear(bool animated)
{
    AbstractListController::viewDidAppear(animated);
    Ref<NSObject> current =
        waypoint() && !theKey().empty() ? waypoint()->objectForKey(nsText(theKey()).get()) : Ref<NSObject>();
    selectedIndexPath_ = current ? indexPathForContentValue(current->description()) : nullptr;
    Ref<NSIndexPath> shown = selectedIndexPath_;
    if (!shown) {
        // Only scrolled to, not chosen.
        Ref<NSObject> last = NSUserDefaults::standardUserDefaults()->objectForKey(nsText(kLastSelectedCountryKey).get());
        if (auto* name = dynamic_cast<NSString*>(last.get()))
            shown = indexPathForContentValue(name->text());
    }
    tableView()->reloadData();
    if (shown)
        scrollToMiddle(shown.get());
}

void CountryController::scrollToMiddle(const NSIndexPath* indexPath)
{
    UITableView* table = tableView();
    const CGRect row = table->rectForRowAtIndexPath(indexPath);
    const double lowest = std::max(0.0, table->contentSize().height - table->bounds().size.height);
    const double middle = CGRectGetMidY(row) - table->bounds().size.height / 2;
    table->setContentOffset({0, std::clamp(middle, 0.0, lowest)});
}

void CountryController::viewWillDisappear(bool animated)
{
    // Not the single-choice write of the base: the choice is a path here.
    UITableViewController::viewWillDisappear(animated);
    const std::string chosen = selectedIndexPath_ ? contentAtIndexPath(selectedIndexPath_.get()) : std::string();
    if (chosen.empty())
        return;
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(nsText(chosen), nsText(kLastSelectedCountryKey));
    defaults->synchronize();
    if (waypoint() && !theKey().empty())
        waypoint()->setObject(nsText(chosen), nsText(theKey()));
}

void CountryController::viewDidUnload()
{
    sortedCountries_.clear();
    sections_.clear();
    setContent(nullptr);
    AbstractListController::viewDidUnload();
}

long CountryController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(sections_.size()); }

long CountryController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const std::vector<std::string>* names = namesInSection(section);
    return names ? static_cast<long>(names->size()) : 0;
}

Ref<NSString> CountryController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return namesInSection(section) ? nsText(sections_[static_cast<std::size_t>(section)]) : nullptr;
}

Ref<UITableViewCell> CountryController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                         NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("plainCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "plainCell");
    cell->textLabel()->setText(nsText(contentAtIndexPath(indexPath)));
    const bool chosen = selectedIndexPath_ && selectedIndexPath_->section() == indexPath->section() &&
                        selectedIndexPath_->row() == indexPath->row();
    cell->setAccessoryType(chosen ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

void CountryController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    selectedIndexPath_ = NSIndexPath::indexPathForRow(indexPath->row(), indexPath->section());
    reloadLater();
    tableView->deselectRowAtIndexPath(indexPath, true);
}
