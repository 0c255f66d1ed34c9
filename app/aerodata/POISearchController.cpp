/*
 * Lets the user go from a name to its waypoints, or search for waypoints by text. The names in
 * inputContent_ are grouped by sortContentInSections() into content_ and sections_, which the
 * table callbacks read, so a change of input needs a new grouping and then a table reload. The
 * same class shows the countries and the states, told apart by their titles, and a flag makes a
 * results screen search in place. Loads and searches go through the shared owner_, and a new
 * screen is pushed only from the top of the navigation stack.
 */
#include "app/aerodata/POISearchController.h"

#include <algorithm>
#include <cctype>

#include "app/aerodata/POIListController.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

// Serves as the row that opens the states, as the title that marks the states screen and as the
// country given to the owner, so it has to match the name in the country list exactly.
const char kUnitedStates[] = "United States";

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A screen without a title gives an empty text, so the title comparisons below are simply false
// for it.
std::string titleOf(const UIViewController* screen) { return screen->title() ? screen->title()->text() : ""; }

} // namespace

// Both arguments are kept as references and have to outlive the screen.
POISearchController::POISearchController(POISelectorPaneController& owner, const ActiveCountriesController& countries)
    : owner_(owner), countries_(countries)
{
}

Ref<POISearchController> POISearchController::tempController(POISelectorPaneController& owner,
                                                             const ActiveCountriesController& countries)
{
    Ref<POISearchController> screen = makeRef<POISearchController>(owner, countries);
    // More than a label: viewWillAppear() fills the list with countries only under this exact
    // title.
    screen->setTitle(nsText("Search"));
    screen->tabBarItem()->setImage(UIImage::imageNamed("Search.png"));
    return screen;
}

std::string POISearchController::sectionKey(const std::string& text)
{
    // The cast to unsigned char matters because toupper() is undefined for negative values, which
    // a plain char can hold. "austria" gives "A"; an empty text gives an empty key, which the
    // grouping skips.
    return text.empty() ? std::string() : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
}

void POISearchController::loadView()
{
    const CGRect frame = defaultViewFrame();
    Ref<UIView> root = makeRef<UIView>(frame);
    searchBar_ = makeRef<UISearchBar>(CGRectMake(0, 0, frame.size.width, UISearchBar::height));
    searchBar_->setDelegate(this);
    searchBar_->setShowsCancelButton(true);
    searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The table takes the height left under the search bar and absorbs later height changes, while
    // the bar keeps its own height.
    listTableView_ = makeRef<UITableView>(
        CGRectMake(0, UISearchBar::height, frame.size.width, frame.size.height - UISearchBar::height),
        UITableViewStylePlain);
    listTableView_->setDataSource(this);
    listTableView_->setDelegate(this);
    listTableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(searchBar_);
    root->addSubview(listTableView_);
    setView(root);
}

void POISearchController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The handler holds a bare `this`; the button sits on this screen's own navigation item, and
    // viewDidUnload() removes it.
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
        nsText("Close"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem* item) { owner_.cancel(item); }));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void POISearchController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Only the root refills itself, each time it appears, so a change in the active countries
    // shows on return. Other screens keep what setInputContent() gave them.
    if (titleOf(this) == "Search") {
        Ref<NSMutableArray> names = NSMutableArray::arrayWithCapacity(200);
        for (const std::string& name : countries_.getActiveCountries())
            names->addObject(nsText(name));
        inputContent_ = names;
    }
    sortContentInSections();
}

void POISearchController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // Follows the regrouping in viewWillAppear(); until this reload the table may still ask for
    // rows of the earlier grouping, which the range checks answer with nothing.
    listTableView_->reloadData();
}

void POISearchController::viewDidUnload()
{
    navigationItem()->setRightBarButtonItem(nullptr);
    // The grouping can go because inputContent_ stays, and viewWillAppear() builds it again from
    // there.
    content_.clear();
    sections_.clear();
    listTableView_.reset();
    searchBar_.reset();
    UIViewController::viewDidUnload();
}

bool POISearchController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

// Items keep their input order within a section; only the section keys are sorted. Switzerland,
// Austria, United States, Belgium give the keys S, A, U, B, then A, B, S, U. Without input both
// containers end up empty.
void POISearchController::sortContentInSections()
{
    content_.clear();
    sections_.clear();
    for (std::size_t i = 0; inputContent_ && i < inputContent_->count(); ++i) {
        Ref<NSObject> item = inputContent_->objectAtIndex(i);
        const std::string key = sectionKey(item->description());
        if (key.empty())
            continue;
        // try_emplace() finds the existing group or adds an empty one, so a key enters sections_
        // once and has its entry in content_. The at() calls below rely on that pairing.
        auto [entry, isNew] = content_.try_emplace(key);
        if (isNew)
            sections_.push_back(key);
        entry->second.push_back(item);
    }
    std::sort(sections_.begin(), sections_.end());
}

// The returned pointer belongs to content_ and is good until the next grouping.
NSObject* POISearchController::itemAt(const NSIndexPath* indexPath) const
{
    const long section = indexPath->section(), row = indexPath->row();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return nullptr;
    const auto& items = content_.at(sections_[static_cast<std::size_t>(section)]);
    return row >= 0 && row < static_cast<long>(items.size()) ? items[static_cast<std::size_t>(row)].get() : nullptr;
}

long POISearchController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return 0;
    return static_cast<long>(content_.at(sections_[static_cast<std::size_t>(section)]).size());
}

Ref<NSString> POISearchController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section >= 0 && section < static_cast<long>(sections_.size()) ? nsText(sections_[static_cast<std::size_t>(section)])
                                                                         : nullptr;
}

Ref<UITableViewCell> POISearchController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                           NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("dbCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "dbCell");
        cell->setBackgroundColor(UIColor::blackColor());
        cell->contentView()->setBackgroundColor(UIColor::blackColor());
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(22));
        cell->textLabel()->setTextColor(UIColor::whiteColor());
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    }
    NSObject* item = itemAt(indexPath);
    // Set on every call, since a reused cell still carries the text of its former row; the colours
    // and font are the same for all rows and are set once.
    cell->textLabel()->setText(nsText(item ? item->description() : ""));
    return cell;
}

// After a push the new screen is on top, so a second quick tap on the old one is refused here.
bool POISearchController::isTopScreen() const
{
    UINavigationController* navigation = navigationController();
    return navigation && navigation->topViewController() == this;
}

void POISearchController::push(Ref<UIViewController> screen)
{
    if (isTopScreen())
        navigationController()->pushViewController(std::move(screen), true);
}

void POISearchController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    NSObject* item = itemAt(indexPath);
    // Checked before any load, not just in push(), so that a late tap does not start another load
    // through the shared owner.
    if (!item || !isTopScreen())
        return;
    const std::string name = item->description();
    if (name == kUnitedStates) {
        Ref<POISearchController> states = makeRef<POISearchController>(owner_, countries_);
        states->setTitle(nsText(kUnitedStates));
        states->setCountry(kUnitedStates);
        states->setInputContent(owner_.states());
        push(states);
    } else {
        // On the states screen the tapped name is a state: "Ohio" loads "United States" with
        // "Ohio", and the list is titled "Ohio" but keeps the United States as its country.
        // Elsewhere "Switzerland" loads as a country with no state. The load has to come before
        // cachedContent() is read.
        const bool isState = titleOf(this) == kUnitedStates;
        if (isState)
            owner_.loadFromPrimaryPath(kUnitedStates, &name);
        else
            owner_.loadFromPrimaryPath(name, nullptr);
        Ref<POIListController> list = POIListController::tempController(owner_, countries_);
        list->setTitle(nsText(name));
        list->setCountry(isState ? kUnitedStates : name);
        list->setInputContent(owner_.cachedContent());
        push(list);
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void POISearchController::searchBarSearchButtonClicked(UISearchBar* searchBar)
{
    const std::string text = searchBar->text() ? searchBar->text()->text() : "";
    if (text.size() >= kMinimumSearch) {
        searchBar->resignFirstResponder();
        Ref<NSMutableArray> results = NSMutableArray::arrayWithCapacity(64);
        // A screen with a country limits the search to it; the root has none and searches
        // everywhere.
        if (!country_.empty())
            owner_.searchWaypoint(text, country_, results.get());
        else
            owner_.searchWaypoint(text, results.get());
        if (searchResults_) {
            inputContent_ = results;
            // A results screen stays visible, so viewWillAppear() does not run again and the
            // grouping has to be renewed here; the reload at the end shows it.
            sortContentInSections();
        } else if (isTopScreen()) {
            Ref<POIListController> list = POIListController::tempController(owner_, countries_);
            list->setTitle(nsText("Search results"));
            // Makes later searches on the new screen replace its rows instead of pushing yet
            // another screen.
            list->setSearchResults(true);
            list->setInputContent(results);
            push(list);
        }
    }
    // The table is null before the view is loaded and after viewDidUnload().
    if (listTableView_)
        listTableView_->reloadData();
}

// Only puts the keyboard away; the text and the rows stay.
void POISearchController::searchBarCancelButtonClicked(UISearchBar* searchBar) { searchBar->resignFirstResponder(); }
