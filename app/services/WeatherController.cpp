#include "app/services/WeatherController.h"

#include <cstdlib>

#include "app/services/WeatherCell.h"
#include "app/services/WeatherDetails.h"
#include "app/services/WeatherDisplayMode.h"
#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherSource.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"

namespace {

constexpr double kRowFontSize = 13;
constexpr long kRawLines = 5;

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// A number of the station database, stored as a number or as its text.
bool numberOf(BaseObject* value, double& number)
{
    if (auto* n = dynamic_cast<BaseNumber*>(value)) {
        number = n->doubleValue();
        return true;
    }
    if (auto* s = dynamic_cast<BaseString*>(value)) {
        char* end = nullptr;
        number = std::strtod(s->cString(), &end);
        return end != s->cString();
    }
    return false;
}

}  // namespace

WeatherController* WeatherController::sharedController()
{
    static Ref<WeatherController> shared = [] {
        auto controller =
            makeRef<WeatherController>(WeatherSource::sharedSource(), Ref<SensorsManager>(SensorsManager::sharedManager()));
        controller->tabBarItem()->setImage(UIImage::imageNamed("weather.png"));
        return controller;
    }();
    return shared.get();
}

UINavigationController* WeatherController::sharedNavigationController()
{
    static Ref<UINavigationController> shared = navigationControllerWithList(Ref<WeatherController>(sharedController()));
    return shared.get();
}

Ref<UINavigationController> WeatherController::navigationControllerWithList(Ref<WeatherController> list)
{
    auto navigation = makeRef<UINavigationController>(Ref<UIViewController>(std::move(list)));
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    navigation->setTitle(nsString(kTitle));
    // A popover takes its size from the controller it shows, here the navigation.
    if (isTablet())
        navigation->setContentSizeForViewInPopover(kPopoverSize);
    return navigation;
}

WeatherController::WeatherController(WeatherSource* source, Ref<SensorsManager> sensors)
    : source_(source), sensors_(std::move(sensors))
{
    setTitle(nsString(kTitle));
}

Ref<UIColor> WeatherController::colorForWeatherState(int state)
{
    switch (state) {
    case 1:
        return UIColor::colorWithRed(0.55, 1.0, 0.55, 1.0);
    case 2:
        return UIColor::colorWithRed(1.0, 0.9, 0.3, 1.0);
    case 3:
        return UIColor::colorWithRed(1.0, 0.45, 0.25, 1.0);
    default:
        return UIColor::lightGrayColor();
    }
}

std::string WeatherController::stationTitle(BaseString* stationId) const
{
    BaseAutoreleasePool pool;
    std::string title = std::string(stationId->cString()) + " ";
    BaseDictionary* record = source_->stationInfo(stationId);
    if (!record)
        return title;
    if (auto* name = dynamic_cast<BaseString*>(record->objectForCStringKey("waypoint_name")))
        title += name->cString();
    double elevation = 0;
    if (numberOf(record->objectForCStringKey("waypoint_elevation"), elevation))
        title += " (" + sensors_->formattedAltitude(elevation) + ")";
    return title;
}

void WeatherController::loadView()
{
    auto view = makeRef<UIView>(defaultViewFrame());
    view->setBackgroundColor(UIColor::whiteColor());
    const CGRect b = view->bounds();
    stationSearch_ = makeRef<UISearchBar>(CGRect{b.origin, {b.size.width, UISearchBar::height}});
    stationSearch_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    stationSearch_->setPlaceholder(nsString("Station id or name"));
    stationSearch_->setShowsCancelButton(true);
    stationSearch_->setDelegate(this);
    view->addSubview(stationSearch_);
    stationList_ = makeRef<UITableView>(
        CGRect{{b.origin.x, b.origin.y + UISearchBar::height}, {b.size.width, b.size.height - UISearchBar::height}},
        UITableViewStylePlain);
    stationList_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    stationList_->setDataSource(this);
    stationList_->setDelegate(this);
    view->addSubview(stationList_);
    setView(view);
}

void WeatherController::viewDidLoad()
{
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemRefresh, [this](UIBarButtonItem*) { refreshAllStations(); }));
    if (isTablet()) {
        navigationItem()->setLeftBarButtonItem(
            UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { edit(); }));
        setContentSizeForViewInPopover(kPopoverSize);
    }
    stationList_->reloadData();
}

void WeatherController::viewWillAppear(bool)
{
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
}

void WeatherController::viewDidAppear(bool) { stationList_->reloadData(); }

void WeatherController::viewDidUnload()
{
    stationSearch_.reset();
    stationList_.reset();
}

bool WeatherController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

void WeatherController::edit() { stationList_->setEditing(!stationList_->isEditing(), true); }

void WeatherController::refreshAllStations()
{
    BaseAutoreleasePool pool;
    auto favourites = BaseRef<BaseArray>::retain(source_->favouriteStations());
    if (!favourites || favourites->count() == 0)
        return;
    progressView_ = UIProgressOverlay::showOverlayAddedTo(view(), true);
    progressView_->setMode(UIProgressOverlayModeIndeterminate);
    progressView_->setLabelText(nsString(kLoadingText));

    WeatherSource* source = source_;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [source, favourites, keep = Ref<WeatherController>(this)]() mutable {
                       {
                           BaseAutoreleasePool workerPool;
                           source->fetchReports(favourites.get());
                       }
                       // The screen goes back whole to the main queue: no view is touched or released here.
                       dispatch_async(dispatch_get_main_queue(),
                                      [screen = std::move(keep)] { screen->refreshDidFinish(); });
                   });
}

void WeatherController::refreshDidFinish()
{
    if (!source_->save())
        Diagnostics::report(Diagnostics::Level::warning, "app.services", "the weather reports were not saved");
    if (stationList_)
        stationList_->reloadData();
    Ref<UIProgressOverlay> overlay = std::move(progressView_);
    if (overlay)
        overlay->hide(true);
}

long WeatherController::tableView_numberOfRowsInSection(UITableView*, long)
{
    BaseAutoreleasePool pool;
    BaseArray* favourites = source_->favouriteStations();
    return favourites ? static_cast<long>(favourites->count()) : 0;
}

Ref<NSString> WeatherController::tableView_titleForHeaderInSection(UITableView*, long) { return nsString(kSectionHeader); }

Ref<UITableViewCell> WeatherController::tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    auto* stationId = dynamic_cast<BaseString*>(
        source_->favouriteStations()->objectAtIndex(static_cast<uint32_t>(indexPath->row())));
    if (!stationId)
        stationId = BaseString::stringWithCString("");
    WeatherObject* report = source_->getWeatherObject(stationId);
    Ref<UITableViewCell> cell = WeatherDisplayMode::isRaw() ? rawCell(table, stationId, report)
                                                            : decodedCell(table, stationId, report);
    cell->setBackgroundColor(colorForWeatherState(report ? report->getWeatherState() : 0));
    return cell;
}

Ref<UITableViewCell> WeatherController::decodedCell(UITableView* table, BaseString* stationId, WeatherObject* report)
{
    Ref<UITableViewCell> reused = table->dequeueReusableCellWithIdentifier(WeatherCell::kReuseIdentifier);
    Ref<WeatherCell> cell(dynamic_cast<WeatherCell*>(reused.get()));
    if (!cell)
        cell = makeRef<WeatherCell>();
    cell->labelWithTag(WeatherCell::stationTag)->setText(nsString(stationTitle(stationId)));
    struct Field {
        long tag;
        BaseString* (WeatherObject::*value)() const;
    };
    static constexpr Field fields[] = {
        {WeatherCell::windTag, &WeatherObject::windText},
        {WeatherCell::qnhTag, &WeatherObject::qnhText},
        {WeatherCell::temperatureTag, &WeatherObject::temperatureText},
        {WeatherCell::conditionsTag, &WeatherObject::conditionsText},
        {WeatherCell::timeTag, &WeatherObject::timeText},
    };
    for (const Field& field : fields)
        cell->labelWithTag(field.tag)->setText(report ? nsStringFromBaseString((report->*field.value)(), false) : nsString("-"));
    return cell;
}

Ref<UITableViewCell> WeatherController::rawCell(UITableView* table, BaseString* stationId, WeatherObject* report)
{
    Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(kRawReuseIdentifier);
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, kRawReuseIdentifier);
    UILabel* label = cell->textLabel();
    BaseString* metar = report ? report->metarText() : nullptr;
    if (metar && metar->length() > 0) {
        label->setText(nsStringFromBaseString(metar, false));
        label->setFont(UIFont::systemFontOfSize(kRowFontSize));
        label->setNumberOfLines(kRawLines);
        label->setLineBreakMode(NSLineBreakByWordWrapping);
    } else {
        label->setText(nsString(std::string(stationId->cString()) + " : No data available."));
        label->setFont(UIFont::italicSystemFontOfSize(kRowFontSize));
        label->setNumberOfLines(1);
        label->setLineBreakMode(NSLineBreakByTruncatingTail);
    }
    return cell;
}

double WeatherController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath*)
{
    return WeatherDisplayMode::isRaw() ? kRawRowHeight : WeatherCell::kRowHeight;
}

void WeatherController::tableView_commitEditingStyle(UITableView* table, UITableViewCellEditingStyle style,
                                                     NSIndexPath* indexPath)
{
    if (style != UITableViewCellEditingStyleDelete)
        return;
    source_->removeFavouriteAtIndex(static_cast<uint32_t>(indexPath->row()));
    table->reloadData();
}

void WeatherController::tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath)
{
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        BaseAutoreleasePool pool;
        auto* stationId = dynamic_cast<BaseString*>(
            source_->favouriteStations()->objectAtIndex(static_cast<uint32_t>(indexPath->row())));
        if (stationId)
            navigation->pushViewController(WeatherDetails::createControllerWIthStationID(stationId, source_), true);
    }
    table->deselectRowAtIndexPath(indexPath, true);
}

void WeatherController::searchBarSearchButtonClicked(UISearchBar* searchBar)
{
    BaseAutoreleasePool pool;
    const std::string typed = searchBar->text() ? searchBar->text()->text() : std::string();
    if (source_->addFavouritesMatching(BaseString::stringWithCString(typed.c_str())) == 1)
        stationList_->reloadData();
}

void WeatherController::searchBarCancelButtonClicked(UISearchBar* searchBar) { searchBar->resignFirstResponder(); }
