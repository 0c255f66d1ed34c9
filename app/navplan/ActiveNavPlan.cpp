/*
 * Runs the screen of the route being flown: a summary row, then one row per waypoint, with
 * editing, an identifier search and action sheets around them. Location, aircraft and unit
 * notifications lead to updateDisplay, which fills the leg cells with planned values in edit mode
 * or with figures computed from the sensors in flight mode. The waypoint array from legs(), the
 * current leg index, the edit flag and the cached figures are shared state, so code that changes
 * the array follows it with a refresh or a map redraw. observe and stopObserving bracket the time
 * in which notifications can arrive.
 */
#include "app/navplan/ActiveNavPlan.h"

#include <cmath>

#include "app/aerodata/WaypointDatabases.h"
#include "app/common/AppContext.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavigationPlanSummaryController.h"
#include "app/navplan/NavplansController.h"
#include "app/sensors/SensorsManager.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIWindow.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIImage.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Null until asked for, and again after clearRouteNavigation.
Ref<UINavigationController>& routeNavigation()
{
    static Ref<UINavigationController> shared;
    return shared;
}

Ref<NSString> localizedText(const char* key) { return localizedNSString(nsString(key).get()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The text with its "%@" replaced by the argument.
std::string withArgument(std::string format, const std::string& argument)
{
    // The first placeholder alone is replaced; a format without one comes back unchanged.
    if (const std::size_t at = format.find("%@"); at != std::string::npos)
        format.replace(at, 2, argument);
    return format;
}

// Empty pieces are kept and there is at least one piece: "A  B" split at a space gives "A", "" and
// "B", and an empty text gives one empty piece. Callers skip the empty ones themselves.
std::vector<std::string> splitAt(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Sections of the table.
constexpr long kSummarySection = 0;
constexpr long kLegsSection = 1;
// A move onto the summary is undone by reloading after this many seconds.
constexpr double kUndoMoveDelay = 0.25;

}  // namespace

ActiveNavPlan* ActiveNavPlan::sharedController()
{
    static ActiveNavPlan* const shared = [] {
        auto* made = new ActiveNavPlan();
        made->retain();  // kept for the process
        made->view();    // loaded at once: it follows the fixes from the start
        return made;
    }();
    return shared;
}

ActiveNavPlan::ActiveNavPlan() : ActiveNavPlan(Ref<ActiveRoute>(ActiveRoute::sharedRoute())) {}

// context_ is not set here. The plan list, the summary screen and the identifier search need a
// context, and they are guarded by a test of it.
ActiveNavPlan::ActiveNavPlan(Ref<ActiveRoute> route, SensorsManager* sensors)
    : route_(std::move(route)), sensors_(sensors)
{
    setTitle(localizedNSString(NSString::stringWithUTF8String(kIdentifier).get()));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
}

// Keeps the context's address for later use, so the context must outlive this controller.
ActiveNavPlan::ActiveNavPlan(const AppContext& context, SensorsManager* sensors)
    : NavPlanEditor(context), context_(&context), route_(&context.route), sensors_(sensors)
{
    setTitle(localizedNSString(NSString::stringWithUTF8String(kIdentifier).get()));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
}

// Built around the shared controller on first request. The pointer returned is owned by the static
// reference, so a caller that keeps it past clearRouteNavigation needs a reference of its own.
UINavigationController* ActiveNavPlan::routeNavigationController()
{
    Ref<UINavigationController>& shared = routeNavigation();
    if (!shared) {
        shared = makeRef<UINavigationController>(Ref<UIViewController>(sharedController()));
        shared->navigationBar()->setBarStyle(UIBarStyleBlack);
        shared->tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    }
    return shared.get();
}

// Lets go of the navigation controller alone. The shared ActiveNavPlan stays, kept by its own
// retain, and is wrapped again at the next request.
void ActiveNavPlan::clearRouteNavigation() { routeNavigation() = nullptr; }

ActiveNavPlan::~ActiveNavPlan()
{
    // Expires the weak copies held by delayed reloads still waiting in the run loop. The observers
    // have to go as well, because their lambdas capture this.
    tableToken_.reset();
    stopObserving();
}

// A hub given to the constructor wins; otherwise the shared one is looked up at each call and not
// stored.
SensorsManager* ActiveNavPlan::sensors() const { return sensors_ ? sensors_ : SensorsManager::sharedManager(); }

void ActiveNavPlan::viewDidLoad()
{
    NavPlanEditor::viewDidLoad();
    currentAircraft_ = Aircraft::getDefaultAircraft();
    waypointsTable()->setEditing(false, false);
    waypointsTable()->setBackgroundColor(UIColor::blackColor());
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
    refreshActionButton();
    observe();
    // Comes last because it fills the rows, which needs currentAircraft_, and because its left bar
    // button has to replace the one refreshActionButton has just set.
    layoutForEditMode(editMode_);
}

void ActiveNavPlan::viewWillAppear(bool)
{
    refresh();
}

void ActiveNavPlan::viewDidUnload()
{
    stopObserving();
    // Replacing the token expires the one captured by reloads still pending for the table that
    // goes away, and leaves a live one for the table of the next load.
    tableToken_ = std::make_shared<bool>(true);
    figures_.clear();
    sheet_.reset();
    summaryPopover_.reset();
    NavPlanEditor::viewDidUnload();
}

void ActiveNavPlan::observe()
{
    // Registering twice would run each handler twice per notification.
    if (observing_)
        return;
    observing_ = true;
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    // Each new fix recomputes the figures in flight mode; in edit mode it refills the planned
    // values.
    center->addObserver(
        this, [this](NSNotification*) { updateDisplay(); },
        NSString::stringWithUTF8String(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { updateAircraft(); },
        NSString::stringWithUTF8String(AircraftInfo::kCurrentAircraftDidChangeNotification).get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { refresh(); },
        NSString::stringWithUTF8String(SettingKeys::kUnitsChangedNotification).get(), nullptr);
    // The summary screen has changed the plan's title or wind.
    center->addObserver(
        this, [this](NSNotification*) { refresh(); },
        NSString::stringWithUTF8String(ActiveRoute::kActiveRouteNeedsRefreshNotification).get(), nullptr);
}

void ActiveNavPlan::stopObserving()
{
    // Both viewDidUnload and the destructor come here, so a second call must do nothing. One
    // removeObserver drops all four registrations, as they share this observer.
    if (!observing_)
        return;
    observing_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void ActiveNavPlan::affectNavigationPlan(Ref<NSMutableDictionary> plan)
{
    currentAircraft_ = Aircraft::getDefaultAircraft();
    // Read before the plan is moved into the editor; after the move, plan no longer refers to it.
    Ref<NSString> name = NavPlanRecord::string(plan.get(), NavPlanRecord::kSaveNameKey);
    setNavigationPlan(std::move(plan));
    setSaveName(std::move(name));
    // Flown from the end of the first leg; a single waypoint is itself the one flown to.
    const Ref<NSArray> waypoints = legs();
    currentLegIndex_ = waypoints && waypoints->count() > 1 ? 1 : 0;
    refresh();
    refreshActionButton();
}

void ActiveNavPlan::selectLegAtIndex(long index)
{
    currentLegIndex_ = index;
    // Index 0 and indexes outside the plan neither reload nor scroll. The index is stored as given
    // all the same, and updateLegsFlightMode checks its range before it reads a waypoint with it.
    if (UITableView* table = waypointsTable(); table && index > 0 && index < waypointCount()) {
        table->reloadData();
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(index, kLegsSection).get());
    }
    updateDisplay();
}

// Before the view is loaded the flag alone is kept, and viewDidLoad lays the screen out from it.
void ActiveNavPlan::setEditMode(bool editMode)
{
    if (isViewLoaded())
        layoutForEditMode(editMode);
    else
        editMode_ = editMode;
}

void ActiveNavPlan::refresh()
{
    // Bearings are magnetic while this setting is 0. It is read here and not at every fix, so a
    // change shows at the next refresh.
    magnetic_ = Units::sharedUnits().integerForKey("mapMode") == 0;
    // The cached legs may belong to another plan, waypoint order or unit, so they must not reach
    // the rows again.
    figures_.clear();
    UITableView* table = waypointsTable();
    if (table) {
        if (FlightSummaryCell* cell = summaryCell())
            fillSummaryCell(cell);
        table->reloadData();
    }
    // In flight mode the reload above finds no figures, as they have just been cleared. This call
    // computes them, and the reload after it builds the rows from them.
    updateDisplay();
    if (table)
        table->reloadData();
}

void ActiveNavPlan::updateDisplay()
{
    if (editMode_)
        updateLegsEditMode();
    else
        updateLegsFlightMode();
}

// A null array counts as no waypoints, so the callers' row tests fail without a null check of
// their own.
long ActiveNavPlan::waypointCount() const
{
    const Ref<NSArray> waypoints = legs();
    return waypoints ? static_cast<long>(waypoints->count()) : 0;
}

// Null without a table and also while the summary row is scrolled off the screen; callers take
// both as nothing to update.
FlightSummaryCell* ActiveNavPlan::summaryCell() const
{
    UITableView* table = waypointsTable();
    return table ? dynamic_cast<FlightSummaryCell*>(
                       table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, kSummarySection).get()))
                 : nullptr;
}

void ActiveNavPlan::fillSummaryCell(FlightSummaryCell* cell) const
{
    const NSDictionary* plan = navigationPlan().get();
    cell->updateWithName(NavPlanRecord::string(plan, NavPlanRecord::kTitleKey).get(), legs().get(), plan);
}

// Fills a row from the plan alone. Row 0 has no leg leading to it and gets base values; row 3
// shows the leg from waypoint 2 to waypoint 3, worked out with the cruise speed and the planned
// wind.
void ActiveNavPlan::fillPlannedRow(NavigationCell* cell, long row) const
{
    const Ref<NSArray> waypoints = legs();
    const Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(waypoints.get(), static_cast<std::size_t>(row));
    if (row == 0) {
        cell->updateBaseValuesWithWaypoint(record.get(), nullptr);
        return;
    }
    const NSDictionary* plan = navigationPlan().get();
    // A missing aircraft or cruise speed is passed on as a speed of 0.
    const Ref<NSNumber> cruise = currentAircraft_ ? currentAircraft_->cruiseSpeedInMps() : nullptr;
    // Turns a plan value into an int: a missing, infinite or NaN one becomes 0, and the clamp
    // keeps the cast within int's range. So 12.7 gives 12 and 3e9 gives 2000000000.
    const auto whole = [plan](const char* key) {
        const double value = NavPlanRecord::doubleValue(plan, key, 0);
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -2e9, 2e9)) : 0;
    };
    // A cell last used in flight mode may still carry an arrival time.
    cell->updateETA(nullptr);
    cell->updateWithWaypoint(record.get(),
                             NavPlanRecord::recordAtIndex(waypoints.get(), static_cast<std::size_t>(row - 1)).get(),
                             cruise ? cruise->doubleValue() : 0, whole(NavPlanRecord::kWindSpeedKey),
                             whole(NavPlanRecord::kWindFromKey));
}

void ActiveNavPlan::updateLegsEditMode()
{
    UITableView* table = waypointsTable();
    if (!table)
        return;
    // Starts at 1 because the first waypoint has no leg before it, so aircraft and wind do not
    // change its row.
    for (long row = 1; row < waypointCount(); ++row) {
        auto* cell = dynamic_cast<NavigationCell*>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, kLegsSection).get()));
        // A row off the screen has no cell; tableView_cellForRowAtIndexPath fills it when it
        // scrolls in.
        if (!cell)
            continue;
        fillPlannedRow(cell, row);
        cell->hideETA();
    }
    if (FlightSummaryCell* cell = summaryCell())
        fillSummaryCell(cell);
}

// Measures the way to the current waypoint, moves on to the next one if it is reached, computes
// the figures and then hands them to the cells. The figures are stored before the table is looked
// at, so rows built later find them.
void ActiveNavPlan::updateLegsFlightMode()
{
    const Ref<NSArray> waypoints = legs();
    const long count = waypoints ? static_cast<long>(waypoints->count()) : 0;
    if (count < 1)
        return;
    SensorsManager* hub = sensors();
    ActiveNavPlanFigures::Aircraft aircraft;
    // Kept as a lambda because it runs again when the leg advances; otherwise the figures would
    // pair the new waypoint with the distance and bearing of the one just reached.
    const auto toCurrent = [&] {
        const Ref<NSDictionary> current = NavPlanRecord::recordAtIndex(waypoints.get(), static_cast<std::size_t>(currentLegIndex_));
        const double latitude = NavPlanRecord::doubleValue(current.get(), NavPlanRecord::kLatitudeKey, 0);
        const double longitude = NavPlanRecord::doubleValue(current.get(), NavPlanRecord::kLongitudeKey, 0);
        aircraft.distanceToCurrent = hub->distanceToLat(latitude, longitude);
        aircraft.bearingToCurrent =
            magnetic_ ? hub->magneticAngleToLat(latitude, longitude) : hub->angleToLat(latitude, longitude);
    };
    if (currentLegIndex_ >= 0 && currentLegIndex_ < count) {
        toCurrent();
        // The next waypoint is flown to once this one is reached.
        if (aircraft.distanceToCurrent < kWaypointReachedDistance && currentLegIndex_ < count - 1) {
            // At most one step per update: with four waypoints and index 1 reached, the index
            // becomes 2, and if waypoint 2 is also within reach it waits for the next update. The
            // last waypoint stays current, since there is none after it.
            ++currentLegIndex_;
            toCurrent();
        }
    }
    const double groundspeed = hub->groundspeed();
    // Anything below 1, and NaN too, becomes 0, while 61.9 becomes 61. The upper bound keeps the
    // cast within int's range.
    aircraft.groundspeed = groundspeed >= 1 ? static_cast<int>(std::min(std::floor(groundspeed), 1e9)) : 0;

    ActiveNavPlanFigures::Flight flight;
    const Ref<NSNumber> cruise = currentAircraft_ ? currentAircraft_->cruiseSpeedInMps() : nullptr;
    flight.airspeed = cruise ? cruise->doubleValue() : 0;
    const NSDictionary* plan = navigationPlan().get();
    // Same conversion as in fillPlannedRow, so that both modes work with the same wind.
    const auto whole = [plan](const char* key) {
        const double value = NavPlanRecord::doubleValue(plan, key, 0);
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -2e9, 2e9)) : 0;
    };
    flight.windSpeed = whole(NavPlanRecord::kWindSpeedKey);
    flight.windFrom = whole(NavPlanRecord::kWindFromKey);
    flight.magnetic = magnetic_;
    figures_.update(waypoints.get(), currentLegIndex_, aircraft, flight);

    UITableView* table = waypointsTable();
    if (!table)
        return;
    NSMutableArray* computed = figures_.computedLegs();
    // Limited by both counts, because the computed array may be null or differ in length from the
    // waypoints.
    for (long row = 0; row < count && computed && row < static_cast<long>(computed->count()); ++row) {
        auto* cell = dynamic_cast<NavigationCell*>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, kLegsSection).get()));
        if (cell)
            cell->updateWithCachedValues(dynamic_cast<NSDictionary*>(computed->objectAtIndex(row).get()));
    }
    // The arrival time is all that is set here; the rest of the summary comes from
    // fillSummaryCell.
    if (FlightSummaryCell* cell = summaryCell())
        cell->updateETA(figures_.remainingTime());
}

void ActiveNavPlan::reverseRoute()
{
    auto* waypoints = dynamic_cast<NSMutableArray*>(legs().get());
    if (!waypoints)
        return;
    // These references keep the records alive while the array is empty. A, B, C go back as C, B, A
    // into the same array object, so whoever holds it sees the new order.
    std::vector<Ref<NSObject>> copy;
    for (std::size_t i = 0; i < waypoints->count(); ++i)
        copy.push_back(waypoints->objectAtIndex(i));
    waypoints->removeAllObjects();
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        waypoints->addObject(*it);
    refresh();
}

bool ActiveNavPlan::save()
{
    // The changes stay marked as unsaved when the base class fails, so saveIfNeeded will try
    // again.
    if (!NavPlanEditor::save())
        return false;
    setDirty(false);
    return true;
}

// True when there was nothing to save or the save worked; false means that changes are still
// unsaved.
bool ActiveNavPlan::saveIfNeeded() { return !isDirty() || save(); }

void ActiveNavPlan::updateAircraft()
{
    // Planned rows and flight figures both read this member, so it has to change before the
    // refresh.
    currentAircraft_ = Aircraft::getDefaultAircraft();
    refresh();
}

// ---- the screen --------------------------------------------------------------------

void ActiveNavPlan::layoutForEditMode(bool editMode)
{
    // Set before the test for a table, so the mode is kept even if there is nothing to lay out,
    // and before the reload and updateDisplay below, which read it.
    editMode_ = editMode;
    UITableView* table = waypointsTable();
    UISearchBar* bar = searchBar();
    if (!table || !bar)
        return;
    const CGRect bounds = view()->bounds();
    if (editMode) {
        const CGSize size = bar->frame().size;
        bar->setFrame(CGRectMake(0, 0, size.width, size.height));
        view()->addSubview(Ref<UIView>(bar));
        // The table takes what the search bar leaves: in a view 460 high with a bar of 44 it
        // starts at 44 and is 416 high.
        table->setFrame(CGRectMake(0, size.height, bounds.size.width, bounds.size.height - size.height));
    } else {
        bar->removeFromSuperview();
        table->setFrame(bounds);
    }
    // Done only for the first controller of a phone's navigation stack; further up the stack UIKit
    // puts the back button in this place.
    if (!isTablet() && navigationController() && navigationController()->viewControllers().front().get() == this)
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithSystemItem(
            editMode ? UIBarButtonSystemItemDone : UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { toggleEdit(); }));
    // By default a table ignores taps while editing, yet waypointAction needs them then to select
    // the pressed leg and pan the map.
    table->setAllowsSelectionDuringEditing(true);
    table->setEditing(editMode, true);
    table->reloadData();
    updateDisplay();
}

// editMode_ is not changed here: the hook's owner decides, and setEditMode brings the new mode in.
// Without a hook the button does nothing.
void ActiveNavPlan::toggleEdit()
{
    if (hooks_.toggleEditMode)
        hooks_.toggleEditMode();
}

void ActiveNavPlan::refreshActionButton()
{
    navigationItem()->setRightBarButtonItem(
        navigationPlan() ? UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAction,
                                                               [this](UIBarButtonItem*) { presentActions(); })
                         : nullptr);
    const bool root = navigationController() && navigationController()->viewControllers().front().get() == this;
    navigationItem()->setLeftBarButtonItem(
        !isTablet() && root
            ? UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { toggleEdit(); })
            : nullptr);
}

void ActiveNavPlan::showSheet(Ref<UIActionSheet> sheet, UIView* host)
{
    // Kept so that the dismissal callback can tell this sheet from another. Callers set sheetKind_
    // before coming here, since the click handler goes by it.
    sheet_ = std::move(sheet);
    sheet_->showInView(host ? host : view());
}

void ActiveNavPlan::presentActions()
{
    std::vector<Ref<NSString>> others {localizedText("kReverseRoute"), localizedText("kSaveAsNewRoute"),
                                       localizedText("send_by_mail"), localizedText("kRequestBriefingAction")};
    // A tablet offers no clearing here: the map's own toolbar does.
    const bool tablet = isTablet();
    sheetKind_ = Sheet::Route;
    showSheet(makeRef<UIActionSheet>(localizedText("choose_an_action"), this, localizedText("cancel"),
                                     tablet ? Ref<NSString>() : localizedText("kClear"), std::move(others)),
              tablet ? view() : UIApplication::sharedApplication()->keyWindow());
}

// Takes the phone sheet's button indexes: 0 is the clear button, and 1 to 4 are the other entries
// in the order presentActions lists them. A change in that list must be made here too.
void ActiveNavPlan::routeAction(long index)
{
    switch (index) {
    case 0:
        if (hooks_.clearAll)
            hooks_.clearAll();
        break;
    case 1:
        reverseRoute();
        break;
    case 2:
        // The save name is held twice, in the plan record and in the editor, as
        // affectNavigationPlan shows. Both go before saving, or the old name would live on in one
        // of them.
        if (NSMutableDictionary* plan = navigationPlan().get()) {
            plan->removeObjectForKey(nsString(NavPlanRecord::kSaveNameKey).get());
            setSaveName(nullptr);
            (void)save();
        }
        break;
    case 3:
        sendByEmail();
        break;
    case 4:
        requestBriefingForRoute();
        break;
    default:
        break;
    }
}

void ActiveNavPlan::select()
{
    sheetKind_ = Sheet::Select;
    Ref<UIActionSheet> sheet =
        makeRef<UIActionSheet>(localizedText("kSelectAnOption"), this, localizedText("cancel"),
                               localizedText("kClearAll"), std::vector<Ref<NSString>> {localizedText("kNavPlan")});
    // The sheet is built even when it is not shown, because planChoice compares the index with the
    // sheet's own button indexes. The one after the destructive button is the plan list, so this
    // acts as if that entry had been tapped.
    if (!navigationPlan()) {
        // Nothing to clear: straight to the plan list.
        planChoice(sheet->destructiveButtonIndex() + 1, sheet.get());
        return;
    }
    showSheet(std::move(sheet), UIApplication::sharedApplication()->keyWindow());
}

void ActiveNavPlan::planChoice(long index, UIActionSheet* sheet)
{
    if (index == sheet->cancelButtonIndex())
        return;
    // Every choice but cancel clears the current route; the destructive button then stops here,
    // while the other goes on to the plan list.
    if (hooks_.clearAll)
        hooks_.clearAll();
    if (index == sheet->destructiveButtonIndex())
        return;
    Ref<UINavigationController> selection = planSelection();
    if (!selection)
        return;
    if (isTablet())
        selection->setModalPresentationStyle(UIModalPresentationFormSheet);
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    UIViewController* presenter = window && window->rootViewController() ? window->rootViewController() : this;
    presenter->presentViewController(selection, true);
}

Ref<UINavigationController> ActiveNavPlan::planSelection()
{
    if (!context_)
        return nullptr;
    NavplansController* list = nullptr;
    Ref<UINavigationController> selection =
        NavplansController::selectionController(*context_, Ref<NavPlanStore>(NavPlanStore::sharedStore()), &list);
    // The picked plan comes back through this closure. It does not retain this controller, which
    // therefore has to outlive the list.
    list->setOwner([this](const Ref<NSMutableDictionary>& plan) { affectNavigationPlan(plan); });
    return selection;
}

void ActiveNavPlan::waypointAction()
{
    // Null when the tapped record is not a mutable dictionary, as
    // tableView_didSelectRowAtIndexPath casts it.
    if (!closestWaypoint_)
        return;
    if (editMode_) {
        selectLegAtIndex(pressedLeg_);
        // The hook takes the longitude first, then the latitude.
        if (hooks_.panTo)
            hooks_.panTo(NavPlanRecord::doubleValue(closestWaypoint_.get(), NavPlanRecord::kLongitudeKey, 0),
                         NavPlanRecord::doubleValue(closestWaypoint_.get(), NavPlanRecord::kLatitudeKey, 0));
        return;
    }
    sheetKind_ = Sheet::Waypoint;
    showSheet(makeRef<UIActionSheet>(localizedText("kAffectWaypoint"), this, localizedText("cancel"),
                                     localizedText("kMapNextWaypoint"),
                                     std::vector<Ref<NSString>> {nsString("HSI"), nsString("VOR"), nsString("ADF")}),
              UIApplication::sharedApplication()->keyWindow());
}

void ActiveNavPlan::waypointChoice(long index, UIActionSheet* sheet)
{
    if (index == sheet->cancelButtonIndex())
        return;
    if (index == sheet->destructiveButtonIndex()) {
        selectLegAtIndex(pressedLeg_);
        return;
    }
    // Must keep the order of the buttons that waypointAction puts on the sheet.
    static constexpr const char* kInstruments[] = {"HSI", "VOR", "ADF"};
    // The instruments follow the destructive button: with that one at index 0, VOR has index 2 and
    // gives 2 - 0 - 1 = 1.
    const long instrument = index - sheet->destructiveButtonIndex() - 1;
    if (instrument >= 0 && instrument < 3 && hooks_.affectToInstrument)
        hooks_.affectToInstrument(kInstruments[instrument], closestWaypoint_);
}

void ActiveNavPlan::actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    // One delegate answers for three sheets, and their button indexes overlap, so the kind set on
    // showing decides what an index means.
    switch (sheetKind_) {
    case Sheet::Route:
        // Without a clear button the tablet's indexes start one lower: reversing is 0 there and 1
        // on a phone. Adding 1 lets routeAction use the same cases for both.
        if (buttonIndex != actionSheet->cancelButtonIndex())
            routeAction(buttonIndex + (isTablet() ? 1 : 0));
        break;
    case Sheet::Select:
        planChoice(buttonIndex, actionSheet);
        break;
    case Sheet::Waypoint:
        waypointChoice(buttonIndex, actionSheet);
        break;
    case Sheet::None:
        break;
    }
}

void ActiveNavPlan::actionSheet_didDismissWithButtonIndex(UIActionSheet* actionSheet, long)
{
    // If another sheet has taken this one's place by now, its reference and kind must survive.
    if (actionSheet == sheet_.get()) {
        sheet_.reset();
        sheetKind_ = Sheet::None;
    }
}

void ActiveNavPlan::sendByEmail()
{
    const NSDictionary* plan = navigationPlan().get();
    if (!plan)
        return;
    // The composer may be presented only where mail is set up, so a device without it gets an
    // alert instead.
    if (!MFMailComposeViewController::canSendMail()) {
        makeRef<UIAlertView>(localizedText("error"), localizedText("email_not_configured"), nullptr, localizedText("ok"),
                             std::vector<Ref<NSString>> {})
            ->show();
        return;
    }
    std::string title = NavPlanRecord::text(plan, NavPlanRecord::kTitleKey);
    // The title goes into both the subject and the attachment's file name, so an empty one is
    // replaced first.
    if (title.empty())
        title = localizedText("kUntitled")->text();
    Ref<MFMailComposeViewController> composer = makeRef<MFMailComposeViewController>();
    composer->setMailComposeDelegate(this);
    // Without a stored address, or with an empty one, the recipient is left for the user to fill
    // in.
    const Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString("defaultEmail").get());
    if (const auto* recipient = dynamic_cast<const NSString*>(stored.get()); recipient && !recipient->text().empty())
        composer->setToRecipients({recipient->text()});
    composer->setSubject(nsString(localizedText("kPelinFlightplan")->text() + " \"" + title + "\""));
    composer->addAttachmentData(NavplansController::sharedController()->gpxRepresentationOfFlightPlan(plan).get(),
                                "text/plain", title + ".gpx");
    composer->setMessageBody(localizedText("kFlightplanInfo"), false);
    presentViewController(composer, true);
}

void ActiveNavPlan::mailComposeController_didFinishWithResult(MFMailComposeViewController*, MFMailComposeResult,
                                                              NSError*)
{
    dismissViewControllerAnimated(true);
}

void ActiveNavPlan::requestBriefingForRoute()
{
    if (!navigationPlan() || !hooks_.briefingController)
        return;
    Ref<UIViewController> briefing = hooks_.briefingController(savePath()->text());
    // The hook may return null, in which case nothing is presented.
    if (!briefing)
        return;
    briefing->setModalPresentationStyle(UIModalPresentationPageSheet);
    presentViewController(briefing, true);
}

// ---- the table ---------------------------------------------------------------------

long ActiveNavPlan::numberOfSectionsInTableView(UITableView*) { return 2; }

Ref<NSString> ActiveNavPlan::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return localizedText(section == kSummarySection ? "kSummary" : "kLegs");
}

long ActiveNavPlan::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return section == kSummarySection ? 1 : waypointCount();
}

Ref<UITableViewCell> ActiveNavPlan::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (indexPath->section() == kSummarySection) {
        // The cast gives null for an empty reuse queue as well as for a cell of another class;
        // either way a new cell is made.
        Ref<FlightSummaryCell> cell(
            dynamic_cast<FlightSummaryCell*>(tableView->dequeueReusableCellWithIdentifier("PlanCell").get()));
        if (!cell)
            cell = makeRef<FlightSummaryCell>(UITableViewCellStyleDefault, "PlanCell");
        fillSummaryCell(cell.get());
        return cell;
    }
    const long row = indexPath->row();
    Ref<NavigationCell> cell(
        dynamic_cast<NavigationCell*>(tableView->dequeueReusableCellWithIdentifier(NavigationCell::kDarkIdentifier).get()));
    if (!cell)
        cell = NavigationCell::darkLegCell();
    cell->setAccessoryType(editMode_ ? UITableViewCellAccessoryNone : UITableViewCellAccessoryDetailDisclosureButton);
    cell->setBackgroundColor(UIColor::clearColor());
    // Edit mode works the row out from the plan now. Flight mode copies figures that are already
    // cached, so scrolling takes no new sensor readings.
    if (editMode_) {
        fillPlannedRow(cell.get(), row);
        cell->hideETA();
    } else if (NSMutableArray* computed = figures_.computedLegs(); computed && row < static_cast<long>(computed->count())) {
        cell->updateWithCachedValues(dynamic_cast<NSDictionary*>(computed->objectAtIndex(static_cast<std::size_t>(row)).get()));
    }
    cell->setLegIndex(row, currentLegIndex_);
    return cell;
}

bool ActiveNavPlan::tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return editMode_ && indexPath->section() == kLegsSection;
}

void ActiveNavPlan::tableView_moveRowAtIndexPath(UITableView* tableView, NSIndexPath* from, NSIndexPath* to)
{
    auto* waypoints = dynamic_cast<NSMutableArray*>(legs().get());
    if (from->section() != kLegsSection || to->section() != kLegsSection || !waypoints) {
        // The table shows the row where it was dropped; put it back.
        Ref<UITableView> table(tableView);
        std::weak_ptr<bool> token = tableToken_;
        // The closure holds the table strongly, but that alone is not enough: after an unload or
        // the destructor the token has expired, and the table must not be reloaded on behalf of a
        // screen that is gone.
        NSRunLoop::mainRunLoop()->performAfterDelay(
            [table, token] {
                if (!token.expired())
                    table->reloadData();
            },
            kUndoMoveDelay);
        return;
    }
    const auto count = static_cast<long>(waypoints->count());
    if (from->row() < 0 || from->row() >= count || to->row() < 0 || to->row() >= count)
        return;
    std::vector<Ref<NSObject>> records;
    for (std::size_t i = 0; i < waypoints->count(); ++i)
        records.push_back(waypoints->objectAtIndex(i));
    // Erase, then insert: moving row 0 to row 2 in A, B, C gives B, C, A. UIKit's target row
    // already counts positions after the removal, so it needs no correction.
    Ref<NSObject> record = records[static_cast<std::size_t>(from->row())];
    records.erase(records.begin() + from->row());
    records.insert(records.begin() + to->row(), record);
    waypoints->removeAllObjects();
    for (const Ref<NSObject>& each : records)
        waypoints->addObject(each);
    if (hooks_.redrawMap)
        hooks_.redrawMap();
}

void ActiveNavPlan::tableView_commitEditingStyle(UITableView*, UITableViewCellEditingStyle style, NSIndexPath* indexPath)
{
    auto* waypoints = dynamic_cast<NSMutableArray*>(legs().get());
    if (style != UITableViewCellEditingStyleDelete || !editMode_ || indexPath->section() != kLegsSection || !waypoints ||
        indexPath->row() >= static_cast<long>(waypoints->count()))
        return;
    // The refresh that follows reloads the whole table, so the table is not asked to delete the
    // single row.
    waypoints->removeObjectAtIndex(static_cast<std::size_t>(indexPath->row()));
    refresh();
    if (hooks_.redrawMap)
        hooks_.redrawMap();
}

double ActiveNavPlan::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->section() == kSummarySection ? kSummaryRowHeight : kLegRowHeight;
}

UITableViewCellEditingStyle ActiveNavPlan::tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return editMode_ && indexPath->section() == kLegsSection ? UITableViewCellEditingStyleDelete
                                                             : UITableViewCellEditingStyleNone;
}

bool ActiveNavPlan::tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath*) { return false; }

void ActiveNavPlan::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (navigationPlan()) {
        if (indexPath->section() == kSummarySection) {
            showSummary(indexPath);
        } else if (indexPath->row() < waypointCount()) {
            // The pressed leg and its waypoint are kept as members because the sheet's answer
            // arrives later, in waypointChoice.
            pressedLeg_ = indexPath->row();
            Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs().get(), static_cast<std::size_t>(pressedLeg_));
            closestWaypoint_ = Ref<NSMutableDictionary>(dynamic_cast<NSMutableDictionary*>(record.get()));
            waypointAction();
        }
    }
    // Done for each tap, even one that led to nothing, so the row does not stay highlighted.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void ActiveNavPlan::showSummary(NSIndexPath* indexPath)
{
    // A second tap on the summary row closes the popover instead of opening another.
    if (summaryPopover_ && summaryPopover_->isPopoverVisible()) {
        summaryPopover_->dismissPopoverAnimated(true);
        summaryPopover_.reset();
        return;
    }
    if (!context_)
        return;
    Ref<NavigationPlanSummaryController> summary = NavigationPlanSummaryController::tempController(*context_);
    summary->setNavigationPlan(navigationPlan());
    if (isTablet()) {
        summaryPopover_ = makeRef<UIPopoverController>(
            Ref<UIViewController>(makeRef<UINavigationController>(Ref<UIViewController>(summary))));
        summaryPopover_->setPopoverContentSize(CGSizeMake(320, 610), false);
        // UIKit reports a dismissal to the delegate when the user taps outside, not when code
        // dismisses the popover. That is why the reference is dropped both in the delegate method
        // and by hand above.
        summaryPopover_->setDelegate(this);
        summaryPopover_->presentPopoverFromRect(waypointsTable()->rectForRowAtIndexPath(indexPath), waypointsTable(),
                                                UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight, true);
    } else if (UINavigationController* navigation = navigationController();
               navigation && navigation->topViewController() == this) {
        // Pushed only while this screen is on top, so a quick second tap does not stack a second
        // summary.
        navigation->pushViewController(summary, true);
    }
}

void ActiveNavPlan::popoverControllerDidDismissPopover(UIPopoverController*) { summaryPopover_.reset(); }

// ---- the identifier search ----------------------------------------------------------

std::vector<std::string> ActiveNavPlan::addWaypointsWithIdents(const std::string& text)
{
    // Collects the identifiers that were not found, in the order typed; the others are added to
    // the route. context_ must be set, which searchBarSearchButtonClicked checks before calling.
    std::vector<std::string> missing;
    // The search starts from the plan's last waypoint, and each one found becomes the reference
    // for the next. An empty plan starts without a reference.
    const Ref<NSArray> waypoints = legs();
    Ref<NSDictionary> reference = waypoints && waypoints->count() > 0
                                      ? NavPlanRecord::recordAtIndex(waypoints.get(), waypoints->count() - 1)
                                      : Ref<NSDictionary>();
    for (std::string part : splitAt(text, ' ')) {
        if (part.empty())
            continue;
        // "IDENT@AERODROME": the identifier nearest that aerodrome.
        if (const std::vector<std::string> pieces = splitAt(part, '@'); pieces.size() >= 2) {
            // For "ABC@XYZ" with XYZ known, ABC is looked up with XYZ as the reference. If XYZ is
            // unknown, the part stays whole and the reference stays as it was.
            if (Ref<NSMutableDictionary> aerodrome = context_->waypoints.findAirportWithIdent(pieces[1], false)) {
                part = pieces[0];
                reference = aerodrome;
            }
        }
        Ref<NSMutableDictionary> found = context_->waypoints.findWaypointWithIdent(part, reference.get());
        if (!found) {
            missing.push_back(part);
            continue;
        }
        setWaypoint(found.get());
        reference = found;
    }
    return missing;
}

void ActiveNavPlan::searchBarSearchButtonClicked(UISearchBar* bar)
{
    std::string text = bar->text() ? bar->text()->text() : std::string();
    // Identifiers are looked up in upper case. std::toupper is undefined for negative values,
    // hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Without a context there is no database to search, so nothing is added and nothing is
    // reported as missing.
    const std::vector<std::string> missing = context_ ? addWaypointsWithIdents(text) : std::vector<std::string> {};
    if (!missing.empty()) {
        std::string joined;
        for (const std::string& part : missing)
            joined += (joined.empty() ? "" : ", ") + part;
        // The count picks the singular or plural text; two missing identifiers appear in it as
        // "ABC, DEF".
        const char* format = missing.size() == 1 ? "kWaypointNotFound" : "kWaypointsNotFound";
        makeRef<UIAlertView>(localizedText("kWarning"), nsString(withArgument(localizedText(format)->text(), joined)),
                             nullptr, localizedText("ok"), std::vector<Ref<NSString>> {})
            ->show();
    }
    // One refresh serves all the waypoints added above, and it runs even when some were missing.
    refresh();
    bar->setText(nsString(""));
    bar->resignFirstResponder();
}

void ActiveNavPlan::searchBarCancelButtonClicked(UISearchBar* bar)
{
    bar->setText(nsString(""));
    bar->resignFirstResponder();
}
