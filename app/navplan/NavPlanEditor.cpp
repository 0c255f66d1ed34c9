/*
 * Computes the course, heading, distance, time and fuel of a flight plan's legs, and runs the
 * table in which the plan's waypoints are added, removed, moved and reversed. A leg lies between
 * two neighbouring records of the plan's legs array, so n records give n - 1 legs and record 0 has
 * no figures of its own. Leg times go through calcEte to legFigures, where -1 means that no time
 * can be given; sums pass that -1 on. Edits go into the array the plan hands out, and rows are
 * derived again from it whenever the table asks. The table's last row, at index waypointCount(),
 * adds a waypoint and has no record behind it.
 */
#include "app/navplan/NavPlanEditor.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aircraft/Aircraft.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavigationCell.h"
#include "app/navplan/NavplansController.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/common/Units.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIWindow.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr char kMapModeKey[] = "mapMode";

double coordinate(const NSDictionary* record, const char* key) { return NavPlanRecord::doubleValue(record, key, 0); }

// A plan's number read as a whole number, as every computation reads the
// wind: truncated, and held within the integers (not a number reads as 0).
int wholeNumber(const NSDictionary* plan, const char* key)
{
    const double value = NavPlanRecord::doubleValue(plan, key, 0);
    // Has to come before the clamp: not a number compares false with both bounds, so clamp would
    // return it unchanged and the cast to int would be undefined.
    if (std::isnan(value))
        return 0;
    // The cast drops the fraction towards zero, so 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int windSpeedOf(const NSDictionary* plan) { return wholeNumber(plan, NavPlanRecord::kWindSpeedKey); }

int windFromOf(const NSDictionary* plan) { return wholeNumber(plan, NavPlanRecord::kWindFromKey); }

// Speeds beyond any aircraft's are held here, so that their whole numbers stay representable.
constexpr double kFastestSpeed = 1e9;

// The time of the leg from record k - 1 to record k.
int legTime(const NSArray* legs, std::size_t k, double speed, int windSpeed, int windFrom, bool isMagnetic)
{
    // k must be at least 1, because k - 1 is unsigned and would wrap round at 0. The result is in
    // whole seconds, or -1 when legFigures has no usable speed; the other three figures are
    // dropped.
    int time, distance, course, heading;
    NavPlanEditor::calcEte(&time, &distance, &course, &heading, NavPlanRecord::recordAtIndex(legs, k).get(),
                           NavPlanRecord::recordAtIndex(legs, k - 1).get(), speed, windSpeed, windFrom, isMagnetic);
    return time;
}

double legDistance(const NSArray* legs, std::size_t k)
{
    // As in legTime, k must be at least 1 and below the record count.
    Ref<NSDictionary> from = NavPlanRecord::recordAtIndex(legs, k - 1), to = NavPlanRecord::recordAtIndex(legs, k);
    return GeoUtilities::distanceBetween(coordinate(from.get(), NavPlanRecord::kLatitudeKey),
                                         coordinate(from.get(), NavPlanRecord::kLongitudeKey),
                                         coordinate(to.get(), NavPlanRecord::kLatitudeKey),
                                         coordinate(to.get(), NavPlanRecord::kLongitudeKey));
}

// One wrap into [0, 360), as the displays expect.
template <class T>
T wrapOnce(T angle)
{
    // One turn is enough only for angles from -360 up to, but not including, 720: -5 gives 355 and
    // 367 gives 7, while 725 would come out as 365.
    if (angle < 0)
        return angle + 360;
    if (angle >= 360)
        return angle - 360;
    return angle;
}

Ref<NSString> localizedText(const char* key) { return localizedNSString(nsString(key).get()); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The array holding the records in the given order.
void refill(NSMutableArray* array, const std::vector<Ref<NSObject>>& records)
{
    // The records must come from a separate vector, as the array is emptied first. The vector's
    // references keep the records alive until they are added again.
    array->removeAllObjects();
    for (const Ref<NSObject>& record : records)
        array->addObject(record);
}

std::vector<Ref<NSObject>> recordsOf(const NSArray* array)
{
    // A snapshot with its own references, so that callers can reorder it freely and then hand it
    // to refill.
    std::vector<Ref<NSObject>> records;
    for (std::size_t i = 0; i < array->count(); ++i)
        records.push_back(array->objectAtIndex(i));
    return records;
}

constexpr char kAddWaypointIdentifier[] = "AddWaypointCell";
constexpr double kSearchBarHeight = 44;

}  // namespace

// Solves the wind triangle for one leg. With a true course of 0, a speed of 100 and a wind of 20
// from 90 degrees, x is 0.2, the correction rounds from 11.5 to 12 degrees and the ground speed
// from 97.98 to 98, so 9800 metres take 100 seconds on heading 12.
NavPlanEditor::LegFigures NavPlanEditor::legFigures(double distance, float trueCourse, double speed, int windSpeed,
                                                    int windFrom, bool isMagnetic, float declination)
{
    // Not a number, and an endless speed, count as no airspeed.
    const bool hasSpeed = speed > 0 && std::isfinite(speed);
    // The cap keeps the cast to long below within range. Without a usable speed the value is left
    // alone, since nothing further on reads it.
    speed = hasSpeed ? std::fmin(speed, kFastestSpeed) : speed;
    // Still-air divisor, truncated to whole metres per second. It stands unless the wind triangle
    // below has a solution and replaces it with the ground speed.
    long divisor = hasSpeed ? static_cast<long>(speed) : 0;
    long correction = 0;
    if (windSpeed > 0 && hasSpeed) {
        // Angle from the course to the direction the wind blows from: 0 is a pure headwind, which
        // lowers the ground speed, and a wind from the right gives a positive correction. Both
        // angles are relative to true north here, so the declination must not be applied before
        // this point.
        const double theta = windFrom * kRadiansPerDegree - trueCourse * kRadiansPerDegree;
        const double x = (windSpeed / speed) * std::sin(theta);
        // Beyond 1 the crosswind is stronger than the airspeed and no heading holds the course;
        // asin and sqrt would also leave their domain. The still-air figures then remain in place.
        if (std::fabs(x) <= 1) {
            const double groundSpeed = std::sqrt(1 - x * x) * speed - windSpeed * std::cos(theta);
            if (groundSpeed >= 0) {
                correction = std::lround(std::asin(x) * kDegreesPerRadian);
                // Rounded, not truncated, so a ground speed below 0.5 becomes 0 and the leg gets a
                // time of -1.
                divisor = std::lround(groundSpeed);
            }
        }
    }
    // Becomes magnetic by subtracting the declination: a true course of 5 with a declination of 10
    // gives -5, wrapped to 355. An unknown declination, passed as not a number, leaves the true
    // course.
    float course = trueCourse;
    if (isMagnetic)
        course = wrapOnce(course - (std::isnan(declination) ? 0.0f : declination));
    LegFigures figures;
    // The sum is cut to a whole number before the wrap: correction 12 on course 355 gives 367,
    // then 7. The course is already wrapped, so a correction of at most 90 degrees either way
    // needs just one more turn.
    figures.heading = wrapOnce(static_cast<int>(correction + course));
    figures.course = static_cast<int>(course);
    // Truncated for display only; the time below is divided from the full distance. That time is
    // truncated as well, so 1000 metres at 30 give 33 seconds.
    figures.distance = static_cast<int>(distance);
    // A divisor of 0 (a crawl, or a ground speed under half a metre per second)
    // has no finite time: reported as none rather than divided by.
    figures.time = hasSpeed && divisor > 0 ? static_cast<int>(distance / static_cast<double>(divisor)) : -1;
    return figures;
}

void NavPlanEditor::calcEte(int* time, int* distance, int* track, int* heading, const NSDictionary* waypoint,
                            const NSDictionary* previousWaypoint, double speed, int windSpeed, int windFrom,
                            bool isMagnetic)
{
    // The leg runs from previousWaypoint to waypoint. Swapping the two keeps the distance but
    // turns the course round, and with it the effect of the wind.
    const double fromLat = coordinate(previousWaypoint, NavPlanRecord::kLatitudeKey);
    const double fromLon = coordinate(previousWaypoint, NavPlanRecord::kLongitudeKey);
    const double toLat = coordinate(waypoint, NavPlanRecord::kLatitudeKey);
    const double toLon = coordinate(waypoint, NavPlanRecord::kLongitudeKey);
    const double legDistance = GeoUtilities::distanceBetween(fromLat, fromLon, toLat, toLon);
    // The course from the two points in single precision.
    const auto trueCourse = static_cast<float>(GeoUtilities::bearingBetween(
        static_cast<float>(fromLat), static_cast<float>(fromLon), static_cast<float>(toLat), static_cast<float>(toLon)));
    float declination = 0;
    // Looked up at the start of the leg, with longitude as the first argument. For true figures
    // the lookup is skipped and legFigures ignores the 0.
    if (isMagnetic)
        declination = static_cast<float>(MagneticDeclination::sharedDeclination()->declinationAtLon(fromLon, fromLat));
    LegFigures figures = legFigures(legDistance, trueCourse, speed, windSpeed, windFrom, isMagnetic, declination);
    *time = figures.time;
    *distance = figures.distance;
    *track = figures.course;
    *heading = figures.heading;
}

std::string NavPlanEditor::legsValueForLegs(const NSArray* legs)
{
    const std::size_t count = legs ? legs->count() : 0;
    // The count is unsigned, so an empty plan has to be caught before subtracting. Three records
    // give "2", and one record or none gives "0".
    return std::to_string(count > 0 ? count - 1 : 0);
}

double NavPlanEditor::distanceInMetersForLegs(const NSArray* legs)
{
    // Added up in full precision, unlike accumulatedDistanceForLegAtIndex, which truncates each
    // leg. Missing legs, or a single record, give 0.
    double total = 0;
    for (std::size_t k = 1; legs && k < legs->count(); ++k)
        total += legDistance(legs, k);
    return total;
}

std::string NavPlanEditor::distanceForLegs(const NSArray* legs)
{
    // The sensors' own text, in the units the sensors hub reads, without
    // starting the hub for a plan's figures.
    const Units& settings = Units::sharedUnits();
    return SensorsGeodesy::formattedDistance(distanceInMetersForLegs(legs), settings.distanceFactor(),
                                             settings.distanceUnit());
}

int NavPlanEditor::eteSecondsForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    // -1 stands for "no time" and is what formatETEForSeconds turns into dashes.
    if (!legs || legs->count() < 2)
        return -1;
    // The total uses the default aircraft's cruise speed, whereas accumulatedTimeForLegAtIndex
    // uses the one stored in the plan, so the two can differ for the same legs.
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    Ref<NSNumber> cruise = aircraft ? aircraft->cruiseSpeedInMps() : nullptr;
    const double speed = cruise ? cruise->doubleValue() : 0;
    // Written as a negation so that not a number is turned away along with zero and negative
    // speeds.
    if (!(speed > 0))
        return -1;
    const int windSpeed = windSpeedOf(navPlan), windFrom = windFromOf(navPlan);
    int total = 0;
    for (std::size_t k = 1; k < legs->count(); ++k) {
        // True figures are enough here: the magnetic setting changes course and heading but not
        // the time, and this way no declination is looked up.
        const int time = legTime(legs, k, speed, windSpeed, windFrom, false);
        // One leg without a time makes the sum meaningless, so the whole route reports none.
        if (time < 0)
            return -1;
        total += time;
    }
    return total;
}

std::string NavPlanEditor::formatETEForSeconds(int seconds)
{
    if (seconds < 0)
        return "-:--";
    char text[32];
    // Minutes are not carried into hours: 3725 seconds read "62:05".
    std::snprintf(text, sizeof text, "%i:%02i", seconds / 60, seconds % 60);
    return text;
}

std::string NavPlanEditor::eteValueForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    return formatETEForSeconds(eteSecondsForLegs(legs, navPlan));
}

std::string NavPlanEditor::fuelFlowValueForLegs(const NSArray* legs, const NSDictionary* navPlan)
{
    Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
    // The time may be -1 here and is handed on as it is. Without an aircraft, or without a text
    // from it, the localised kNA is shown.
    Ref<NSString> fuel = aircraft ? aircraft->fuelConsumptionInfoForTime(eteSecondsForLegs(legs, navPlan)) : nullptr;
    return fuel ? fuel->text() : localizedNSString(nsString("kNA").get())->text();
}

double NavPlanEditor::accumulatedTimeForLegAtIndex(long index) const
{
    const double cruise = NavPlanRecord::doubleValue(navigationPlan().get(), NavPlanRecord::kCruiseSpeedKey, 0);
    // A speed below 1 would truncate to 0 in the next step and leave each leg without a time. The
    // negated test also catches not a number, and the first row has nothing to accumulate.
    if (!(cruise >= 1) || index <= 0)
        return 0;
    // The plan's speed counts in whole units, so 61.7 is flown as 61. The cap comes first because
    // casting too large a double to long is undefined.
    const auto speed = static_cast<double>(static_cast<long>(std::fmin(cruise, kFastestSpeed)));
    const bool isMagnetic = Units::sharedUnits().integerForKey(kMapModeKey) == 0;
    const int windSpeed = windSpeedOf(navigationPlan().get()), windFrom = windFromOf(navigationPlan().get());
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    double total = 0;
    // Sums afresh from the first leg for the requested row, so no running total can go stale after
    // an edit. The index must lie below the record count, since record k is read on each pass.
    for (long k = 1; k <= index; ++k) {
        const int time = legTime(legs.get(), static_cast<std::size_t>(k), speed, windSpeed, windFrom, isMagnetic);
        if (time < 0)
            return -1;
        total += time;
    }
    return total;
}

double NavPlanEditor::accumulatedDistanceForLegAtIndex(long index) const
{
    if (index < 1)
        return 0;
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    // Each leg is cut to whole metres before it is added, as legFigures does with a single leg:
    // 1000.9 and 500.8 give 1500, not 1501.
    double total = 0;
    for (long k = 1; k <= index; ++k)
        total += static_cast<int>(legDistance(legs.get(), static_cast<std::size_t>(k)));
    return total;
}

void NavPlanEditor::setWaypoint(const NSDictionary* waypoint)
{
    // Null when the plan has no legs or its array cannot be changed; the waypoint is then dropped
    // without a message.
    Ref<NSMutableArray> legs = mutableLegs();
    if (!legs || !waypoint)
        return;
    // The symbol is left out from the start; savePlan strips the same key from the records before
    // writing.
    legs->addObject(NavPlanRecord::mutableCopyWithout(waypoint, NavPlanRecord::kSymbolKey));
    reloadTable();
}

Ref<NSString> NavPlanEditor::pathOfPlan(NSMutableDictionary* plan)
{
    // A plan without a name gets a fresh one, stored in the plan itself. Without that, each later
    // call would build another file name and a second save would not replace the first.
    Ref<NSString> name = NavPlanRecord::string(plan, NavPlanRecord::kSaveNameKey);
    if (!name) {
        name = NavplansController::freshSaveName();
        plan->setObject(name, nsString(NavPlanRecord::kSaveNameKey));
    }
    return NavplansController::savePath()->stringByAppendingPathComponent((name->text() + ".nav").c_str());
}

bool NavPlanEditor::savePlan(NSMutableDictionary* plan)
{
    Ref<NSString> path = pathOfPlan(plan);
    Ref<NSArray> legs = NavPlanRecord::legs(plan);
    Ref<NSString> symbol = nsString(NavPlanRecord::kSymbolKey);
    // Must run before the write. The symbols are removed from the plan's own records, not from a
    // copy, so they are gone from memory afterwards too; records that are not mutable are passed
    // over.
    for (std::size_t i = 0; legs && i < legs->count(); ++i)
        if (auto* record = dynamic_cast<NSMutableDictionary*>(legs->objectAtIndex(i).get()))
            record->removeObjectForKey(symbol.get());
    return NavplansController::writePlan(plan, path.get());
}

Ref<NSString> NavPlanEditor::savePath()
{
    // This call has to come first, because it may put the name into the plan that the next line
    // reads back.
    Ref<NSString> path = pathOfPlan(navigationPlan().get());
    setSaveName(NavPlanRecord::string(navigationPlan().get(), NavPlanRecord::kSaveNameKey));
    return path;
}

bool NavPlanEditor::save()
{
    (void)savePath();
    const bool written = savePlan(navigationPlan().get());
    // Runs after the write so that the controller loads its plans with this one already stored. It
    // also runs when the write failed; the caller learns of that through the result.
    NavplansController::sharedController()->loadNavPlans();
    return written;
}

Ref<NSMutableArray> NavPlanEditor::mutableLegs() const
{
    // Null covers both a missing array and one that is not mutable, so callers have to test the
    // result before editing.
    return Ref<NSMutableArray>(dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(navigationPlan().get()).get()));
}

long NavPlanEditor::waypointCount() const
{
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    return legs ? static_cast<long>(legs->count()) : 0;
}

void NavPlanEditor::reloadTable()
{
    // The table exists only between loadView and viewDidUnload, yet waypoints can be added through
    // setWaypoint at other times.
    if (waypointsTable_)
        waypointsTable_->reloadData();
}

Ref<NavPlanEditor> NavPlanEditor::tempController(const AppContext& context)
{
    Ref<NavPlanEditor> editor = makeRef<NavPlanEditor>(context);
    editor->setTitle(localizedText("kLegs"));
    editor->tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    return editor;
}

void NavPlanEditor::loadView()
{
    // Has to come first, since the bounds and subviews below need the view it sets up.
    UIViewController::loadView();
    const CGRect bounds = view()->bounds();
    searchBar_ = makeRef<UISearchBar>(CGRectMake(0, 0, bounds.size.width, kSearchBarHeight));
    searchBar_->setDelegate(this);
    searchBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(searchBar_);
    waypointsTable_ = makeRef<UITableView>(
        CGRectMake(0, kSearchBarHeight, bounds.size.width, bounds.size.height - kSearchBarHeight),
        UITableViewStylePlain);
    waypointsTable_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    waypointsTable_->setDataSource(this);
    waypointsTable_->setDelegate(this);
    // The add row is used while the table edits, which it does from the start.
    waypointsTable_->setAllowsSelectionDuringEditing(true);
    view()->addSubview(waypointsTable_);

    // One cell kept by the editor and returned for the last row, outside the table's reuse queue,
    // so its label never has to be cleared of waypoint data.
    addWaypointCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, kAddWaypointIdentifier);
    Ref<UILabel> text = makeRef<UILabel>(CGRectMake(45, 0, 260, kRowHeight));
    // viewDidLoad finds the label again by this tag to set its text; the two numbers must stay
    // equal.
    text->setTag(1);
    text->setFont(UIFont::boldSystemFontOfSize(17));
    text->setTextColor(UIColor::colorWithRed(0, 0.25, 0.5, 1));
    text->setBackgroundColor(UIColor::clearColor());
    addWaypointCell_->contentView()->addSubview(text);
}

void NavPlanEditor::viewDidLoad()
{
    if (auto* text = dynamic_cast<UILabel*>(addWaypointCell_->contentView()->viewWithTag(1)))
        text->setText(localizedText("kAddWp"));
    // The system's edit button opens the action sheet here instead of toggling the table's
    // editing. The handler holds a plain pointer to the editor, and viewDidUnload takes the button
    // away.
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { presentActions(); }));
    // Editing mode is on for the sake of moving rows. Delete controls stay hidden until canDelete_
    // is set, as the editing style is "none" before that.
    waypointsTable_->setEditing(true, false);
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void NavPlanEditor::viewWillAppear(bool)
{
    setSaveName(NavPlanRecord::string(navigationPlan().get(), NavPlanRecord::kSaveNameKey));
    reloadTable();
}

void NavPlanEditor::viewWillDisappear(bool)
{
    // Leaving the legs, switching to the summary or closing the editor keeps
    // the plan; a failed write is reported where it happens.
    if (navigationPlan())
        (void)save();
}

void NavPlanEditor::viewDidUnload()
{
    // loadView and viewDidLoad build all of this again. Until then the pointers are null, which
    // reloadTable and cancel test for.
    navigationItem()->setRightBarButtonItem(nullptr);
    waypointsTable_.reset();
    searchBar_.reset();
    addWaypointCell_.reset();
}

bool NavPlanEditor::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}

void NavPlanEditor::save(UIBarButtonItem*)
{
    (void)save();
    // Closes the editor whether or not the write succeeded, as its result is discarded above.
    cancel(nullptr);
}

void NavPlanEditor::cancel(UIBarButtonItem*)
{
    // Nothing is rolled back: edits went into the plan's array as they were made.
    if (waypointsTable_)
        waypointsTable_->setEditing(false, false);
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    // Dismissal is asked of the window's root controller, not of this one. Without a key window or
    // a root nothing is closed.
    if (UIViewController* root = window ? window->rootViewController() : nullptr)
        root->dismissViewControllerAnimated(true);
}

void NavPlanEditor::addWaypoint()
{
    waypointsTable_->setEditing(false, true);
    // The navigation controller presents when there is one, otherwise the editor does. The editor
    // itself is passed first in either case.
    UIViewController* presenter = navigationController();
    if (context_ && context_->commands.presentWaypointSelector)
        context_->commands.presentWaypointSelector(*this, presenter ? *presenter : *this);
}

void NavPlanEditor::takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject*) { setWaypoint(waypoint.get()); }

void NavPlanEditor::editWaypoint() { waypointsTable_->setEditing(!waypointsTable_->isEditing(), true); }

void NavPlanEditor::presentActions()
{
    // While rows can be deleted, the same button ends that mode instead of opening the sheet. The
    // reload makes the table ask for the editing styles again.
    if (canDelete_) {
        canDelete_ = false;
        reloadTable();
        return;
    }
    // The order of the titles fixes the indexes tested in actionSheet_clickedButtonAtIndex:
    // removing is the destructive button at 0 and reversing the first other button at 1.
    Ref<UIActionSheet> sheet =
        makeRef<UIActionSheet>(localizedText("choose_an_action"), this, localizedText("cancel"),
                               localizedText("kRemoveWaypoints"), std::vector<Ref<NSString>> {localizedText("kReverseRoute")});
    // A tablet shows the sheet in the editor's view, a phone over the whole window, falling back
    // to the view when there is no key window.
    UIView* host = isTablet() ? view() : UIApplication::sharedApplication()->keyWindow();
    sheet->showInView(host ? host : view());
}

void NavPlanEditor::actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    if (buttonIndex == actionSheet->cancelButtonIndex())
        return;
    if (buttonIndex == 0) {
        canDelete_ = true;
    } else if (buttonIndex == 1) {
        if (Ref<NSMutableArray> legs = mutableLegs()) {
            // A, B, C becomes C, B, A. Courses and times need no conversion, because the reload
            // works them out from the new neighbours.
            std::vector<Ref<NSObject>> records = recordsOf(legs.get());
            std::reverse(records.begin(), records.end());
            refill(legs.get(), records);
        }
    }
    // Needed after both choices: removal changes the editing style of the rows, and reversal
    // changes their contents.
    reloadTable();
}

void NavPlanEditor::searchBarSearchButtonClicked(UISearchBar* searchBar)
{
    std::string identifier = searchBar->text() ? searchBar->text()->text() : std::string();
    // The cast to unsigned char is required, since toupper is undefined for negative values and
    // bytes above 127 may be negative as char.
    for (char& c : identifier)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A blank search neither looks anything up nor raises the "not found" alert.
    if (!identifier.empty())
        addWaypointWithIdent(identifier);
    searchBar->setText(nsString(""));
}

void NavPlanEditor::searchBarCancelButtonClicked(UISearchBar* searchBar)
{
    searchBar->setText(nsString(""));
    searchBar->resignFirstResponder();
}

void NavPlanEditor::addWaypointWithIdent(const std::string& identifier)
{
    Ref<NSArray> legs = NavPlanRecord::legs(navigationPlan().get());
    // The last waypoint goes along with the identifier in the lookup, or null for an empty plan.
    // The count is tested first because subtracting 1 from an unsigned 0 would wrap.
    Ref<NSDictionary> last =
        legs && legs->count() > 0 ? NavPlanRecord::recordAtIndex(legs.get(), legs->count() - 1) : Ref<NSDictionary>();
    // Without a context nothing can be looked up, and the user gets the same alert as for an
    // unknown identifier.
    Ref<NSMutableDictionary> found = context_ ? context_->waypoints.findWaypointWithIdent(identifier, last.get())
                                              : Ref<NSMutableDictionary>();
    if (found) {
        setWaypoint(found.get());
        return;
    }
    // The localised text is a format taking the identifier.
    std::string message = localizedText("kNoWpWithIdFound")->text();
    // The placeholder is replaced by hand, and only its first occurrence. A translation without
    // one is shown as it stands.
    if (const std::size_t at = message.find("%@"); at != std::string::npos)
        message.replace(at, 2, identifier);
    makeRef<UIAlertView>(localizedText("kNotFound"), nsString(message), nullptr, localizedText("ok"), std::vector<Ref<NSString>> {})
        ->show();
}

// The extra row is the add row, so an empty plan still shows one row to start from.
long NavPlanEditor::tableView_numberOfRowsInSection(UITableView*, long) { return waypointCount() + 1; }

Ref<UITableViewCell> NavPlanEditor::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    // Must precede any access to the legs, as no record exists at this index.
    if (row >= waypointCount())
        return addWaypointCell_;
    // An empty queue and a cell of another type both end as null here and lead to a new cell.
    Ref<NavigationCell> cell(dynamic_cast<NavigationCell*>(
        tableView->dequeueReusableCellWithIdentifier(NavigationCell::kLightIdentifier).get()));
    if (!cell)
        cell = NavigationCell::lightLegCell();
    const NSDictionary* plan = navigationPlan().get();
    Ref<NSArray> legs = NavPlanRecord::legs(plan);
    Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs.get(), static_cast<std::size_t>(row));
    // The first waypoint has no leg leading to it, and row - 1 would be out of range below.
    if (row == 0) {
        cell->updateBaseValuesWithWaypoint(record.get(), nullptr);
        return cell;
    }
    cell->updateWithWaypoint(record.get(), NavPlanRecord::recordAtIndex(legs.get(), static_cast<std::size_t>(row - 1)).get(),
                             NavPlanRecord::doubleValue(plan, NavPlanRecord::kCruiseSpeedKey, 0), windSpeedOf(plan),
                             windFromOf(plan));
    // The time may be -1 when a leg on the way has none.
    cell->updateACT(accumulatedTimeForLegAtIndex(row));
    cell->updateACCDist(accumulatedDistanceForLegAtIndex(row));
    return cell;
}

bool NavPlanEditor::tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    // Moving and deleting exclude each other, and the add row stays at the end.
    return !canDelete_ && indexPath->row() < waypointCount();
}

void NavPlanEditor::tableView_moveRowAtIndexPath(UITableView*, NSIndexPath* from, NSIndexPath* to)
{
    Ref<NSMutableArray> legs = mutableLegs();
    const long count = waypointCount();
    // A valid source row also proves that count is at least 1, without which the clamp below would
    // get an upper bound under its lower one.
    if (!legs || from->row() < 0 || from->row() >= count)
        return;
    // A drop on the add row lands on the last waypoint's place.
    const long target = std::clamp(to->row(), 0L, count - 1);
    std::vector<Ref<NSObject>> records = recordsOf(legs.get());
    Ref<NSObject> record = records[static_cast<std::size_t>(from->row())];
    // Erasing before inserting makes target an index in the finished order: moving A from 0 to 2
    // in A, B, C, D leaves B, C, D and then gives B, C, A, D. The local reference keeps the record
    // alive in between.
    records.erase(records.begin() + from->row());
    records.insert(records.begin() + target, record);
    refill(legs.get(), records);
}

void NavPlanEditor::tableView_commitEditingStyle(UITableView*, UITableViewCellEditingStyle style,
                                                 NSIndexPath* indexPath)
{
    Ref<NSMutableArray> legs = mutableLegs();
    if (style != UITableViewCellEditingStyleDelete || !legs || indexPath->row() >= waypointCount())
        return;
    legs->removeObjectAtIndex(static_cast<std::size_t>(indexPath->row()));
    // A full reload, because a removal alters other rows too: taking B out of A, B, C turns the
    // leg from B to C into one from A to C, and changes the accumulated figures after it.
    reloadTable();
}

double NavPlanEditor::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    const long row = indexPath->row();
    // The taller height is for rows with leg figures. The first waypoint and the add row have
    // none.
    return row > 0 && row < waypointCount() ? kLegRowHeight : kRowHeight;
}

void NavPlanEditor::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Waypoint rows do nothing when tapped beyond losing their highlight.
    if (indexPath->row() >= waypointCount())
        addWaypoint();
}

UITableViewCellEditingStyle NavPlanEditor::tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    // The add row has no record to delete, so it keeps "none" even in removal mode.
    return canDelete_ && indexPath->row() < waypointCount() ? UITableViewCellEditingStyleDelete
                                                            : UITableViewCellEditingStyleNone;
}

// Rows shift aside only when delete controls need the room; while rows are merely movable they
// stay flush.
bool NavPlanEditor::tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath*) { return canDelete_; }
