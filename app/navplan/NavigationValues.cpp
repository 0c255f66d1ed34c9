/*
 * Shows live flight figures in a table: the next waypoint with bearing, distance and arrival, then
 * the craft's own movement, then GPS accuracy and coordinates. sections() decides which parts
 * exist, and the table methods work from its names because the waypoint part comes and goes. Each
 * position notification rewrites the visible cells in place, while a change of waypoint reloads
 * the table. The waypoint cells are built once when the view loads and kept, the others are reused
 * by the table. The position observer and the airfield timer both call back into the controller,
 * so they are stopped before it goes.
 */
#include "app/navplan/NavigationValues.h"

#include <cmath>
#include <ctime>

#include "app/aerodata/AirportsDatabase.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/common/Units.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsManager.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// One row each for the name, for bearing with distance, and for time en route with arrival time.
// tableView_cellForRowAtIndexPath relies on this order.
constexpr long kWaypointRows = 3;
constexpr long kNavigationRows = 4;
// The two accuracy rows come before the coordinate fields, so this is also the offset from a table
// row to a field index.
constexpr long kAccuracyRows = 2;
constexpr double kRowHeight = 44;
constexpr double kNextCellHeight = 64;
constexpr double kValueCellHeight = 50;
constexpr double kCellWidth = 320;

// Decides how long positions are observed: from load to unload on a tablet, only while on screen
// on a phone.
bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

Ref<NSString> localized(const char* key) { return localizedNSString(nsString(key).get()); }

Ref<UIColor> valueGreen() { return UIColor::colorWithRed(0, 1, 0, 1); }

// Adds the label to the cell's content view and also returns it, so that the caller can keep it
// and change its text later.
Ref<UILabel> label(UITableViewCell* cell, CGRect frame, double fontSize, Ref<UIColor> colour)
{
    Ref<UILabel> made = makeRef<UILabel>(frame);
    made->setFont(UIFont::boldSystemFontOfSize(fontSize));
    made->setTextColor(std::move(colour));
    made->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->addSubview(made);
    return made;
}

// Makes a cell that the controller holds as a member and hands to the table itself, outside the
// table's reuse. The height set here is read back by the row height method.
Ref<UITableViewCell> waypointCell(double height)
{
    Ref<UITableViewCell> cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    cell->setFrame(CGRectMake(0, 0, kCellWidth, height));
    cell->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::blackColor());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}

// A missing or empty text becomes "-", so the label never goes blank.
std::string textOrDash(const NSDictionary* waypoint, const char* key)
{
    const std::string text = WaypointRecord::text(waypoint, key);
    return text.empty() ? "-" : text;
}

// Hour and minute in UTC of a moment, as "%i:%02i utc".
std::string utcHourAndMinute(double secondsSince1970)
{
    // Rounds down to the whole second: 3661.9 becomes 3661, which reads "1:01 utc". The hour isn't
    // padded.
    const std::time_t moment = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm utc {};
    // Fills a local struct, unlike gmtime, which returns a shared buffer that another call may
    // overwrite.
    gmtime_r(&moment, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%i:%02i utc", utc.tm_hour, utc.tm_min);
    return text;
}

}  // namespace

// Built on the first call and the same object from then on, whereas tempController makes a new one
// each time.
NavigationValues* NavigationValues::sharedController()
{
    static NavigationValues* const shared = keptForever(new NavigationValues(nullptr, nullptr));
    return shared;
}

Ref<NavigationValues> NavigationValues::tempController() { return makeRef<NavigationValues>(nullptr, nullptr); }

// Null for either argument is kept as null and means the shared object, which is looked up at the
// time of use and not here.
NavigationValues::NavigationValues(SensorsManager* sensors, AirportsDatabase* airports)
    : sensors_(sensors), airports_(airports)
{
    setIdentifier(nsString(kIdentifier));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

// The timer and the observer hold blocks that capture this, so both must end here. The table may
// be kept alive by another owner, so its pointers back to this object are cleared too.
NavigationValues::~NavigationValues()
{
    stopRefresh();
    stopObservingPositions();
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setDelegate(nullptr);
    }
}

SensorsManager* NavigationValues::sensors() const { return sensors_ ? sensors_ : SensorsManager::sharedManager(); }

// The identifier doubles as the localisation key of the title; null clears the title as well.
void NavigationValues::setIdentifier(Ref<NSString> identifier)
{
    identifier_ = std::move(identifier);
    setTitle(identifier_ ? localizedNSString(identifier_.get()) : nullptr);
}

// Works before the view is loaded too: cells that don't exist yet are skipped, and
// makeWaypointCells fills them in later. Null takes the waypoint section away.
void NavigationValues::setNextWaypoint(Ref<NSDictionary> waypoint)
{
    nextWaypoint_ = std::move(waypoint);
    if (nextSymbol_)
        nextSymbol_->setImage(nextWaypoint_ ? WaypointVocabulary::symbolForWaypoint(nextWaypoint_.get()) : nullptr);
    checkNearestAirField();
    if (nextWaypoint_ && nextCell_)
        updateWaypointLabels();
    // Setting or clearing the waypoint changes the number of sections between three and two, so a
    // refresh of the visible cells would not be enough.
    reloadTable();
}

void NavigationValues::checkNearestAirField()
{
    double latitude = 0, longitude = 0, accuracy = 0;
    if (!sensors()->getLatitude(latitude, longitude, accuracy)) {
        // Without a position the last airfield is dropped instead of being kept as if it were
        // still the nearest.
        nearestAirfield_ = nullptr;
        return;
    }
    AirportsDatabase* airports = airports_ ? airports_ : AirportsDatabase::sharedDatabase();
    nearestAirfield_ = airports->findNearestAirportAtCurrentPosition();
}

// ---- the screen's life ------------------------------------------------------------------

void NavigationValues::loadView()
{
    tableView_ = makeRef<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStylePlain);
    tableView_->setBackgroundColor(UIColor::blackColor());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    setView(tableView_);
}

void NavigationValues::viewDidLoad()
{
    UIViewController::viewDidLoad();
    makeWaypointCells();
    // A tablet observes from here until viewDidUnload, so its cells stay current even while the
    // screen is covered.
    if (isTablet())
        observePositions();
}

// Lays out the three waypoint rows for a width of 320. The symbol is centred in its row (16 + 32 +
// 16 = 64), and the right-hand values end at 160 + 150 = 310, which leaves the same margin of 10
// as on the left.
void NavigationValues::makeWaypointCells()
{
    nextCell_ = waypointCell(kNextCellHeight);
    nextSymbol_ = makeRef<UIImageView>(CGRectMake(10, 16, 32, 32));
    nextCell_->contentView()->addSubview(nextSymbol_);
    nextIdent_ = label(nextCell_.get(), CGRectMake(50, 4, 260, 30), 26, valueGreen());
    nextName_ = label(nextCell_.get(), CGRectMake(50, 36, 260, 22), 16, UIColor::lightGrayColor());

    brgDistCell_ = waypointCell(kValueCellHeight);
    nextBearing_ = label(brgDistCell_.get(), CGRectMake(10, 8, 140, 34), 26, valueGreen());
    nextDist_ = label(brgDistCell_.get(), CGRectMake(160, 8, 150, 34), 26, valueGreen());
    nextDist_->setTextAlignment(NSTextAlignmentRight);

    eteEtaCell_ = waypointCell(kValueCellHeight);
    nextETE_ = label(eteEtaCell_.get(), CGRectMake(10, 8, 140, 34), 26, valueGreen());
    nextETA_ = label(eteEtaCell_.get(), CGRectMake(160, 8, 150, 34), 26, valueGreen());
    nextETA_->setTextAlignment(NSTextAlignmentRight);

    // The waypoint may have been set before the view was loaded, when there were no labels to
    // write to.
    if (nextWaypoint_) {
        nextSymbol_->setImage(WaypointVocabulary::symbolForWaypoint(nextWaypoint_.get()));
        updateWaypointLabels();
    }
}

// Cells and labels are dropped together, so a non-null nextCell_ tells the other methods that the
// labels exist as well.
void NavigationValues::releaseCells()
{
    nextCell_ = brgDistCell_ = eteEtaCell_ = nullptr;
    nextIdent_ = nextName_ = nextBearing_ = nextDist_ = nextETE_ = nextETA_ = nullptr;
    nextSymbol_ = nullptr;
}

void NavigationValues::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
    // The phone's counterpart to viewDidLoad: observing starts at each appearance and ends in
    // viewWillDisappear.
    if (!isTablet())
        observePositions();
}

void NavigationValues::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    reloadTable();
    // Ends a timer left from an earlier appearance, so two never run side by side.
    stopRefresh();
    // Repeats until stopRefresh. It only looks up the nearest airfield; the figures on screen
    // follow the position notifications.
    refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(kNearestAirfieldInterval, true,
                                                            [this](NSTimer*) { checkNearestAirField(); });
}

void NavigationValues::viewWillDisappear(bool animated)
{
    stopRefresh();
    if (!isTablet())
        stopObservingPositions();
    UIViewController::viewWillDisappear(animated);
}

// Drops the view and what feeds it. With tableView_ null, didUpdateGPSInfo and reloadTable do
// nothing until the view is loaded again.
void NavigationValues::viewDidUnload()
{
    stopRefresh();
    stopObservingPositions();
    releaseCells();
    tableView_ = nullptr;
    UIViewController::viewDidUnload();
}

// A phone stays in upright portrait, a tablet may turn to any orientation.
bool NavigationValues::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait || isTablet();
}

void NavigationValues::stopRefresh()
{
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_ = nullptr;
}

void NavigationValues::observePositions()
{
    // viewWillAppear can come more than once in a row; without the flag a second registration
    // would run each update twice.
    if (observing_)
        return;
    observing_ = true;
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { didUpdateGPSInfo(); },
        nsString(SensorsManager::kLocationDidUpdateNotification).get(), nullptr);
}

void NavigationValues::stopObservingPositions()
{
    // May be called when nothing is registered, as the destructor does after viewDidUnload.
    if (!observing_)
        return;
    observing_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void NavigationValues::reloadTable()
{
    if (tableView_)
        tableView_->reloadData();
}

// ---- the refresh ------------------------------------------------------------------------

void NavigationValues::didUpdateGPSInfo()
{
    if (!tableView_)
        return;
    if (nextWaypoint_ && nextCell_)
        updateWaypointLabels();
    const std::vector<std::string> shown = sections();
    for (UITableViewCell* cell : tableView_->visibleCells()) {
        const Ref<NSIndexPath> path = tableView_->indexPathForCell(cell);
        // A cell that has just left the table has no path, and the table may still have the
        // sections from before a change of waypoint, so the index is checked before it is used.
        if (!path || path->section() < 0 || path->section() >= static_cast<long>(shown.size()))
            continue;
        const std::string& section = shown[static_cast<std::size_t>(path->section())];
        if (section == kNavigationSection)
            fillNavigationCell(cell, path->row());
        else if (section == kGPSInfoSection)
            fillGPSInfoCell(cell, path->row());
    }
}

// Needs a waypoint and the built cells; the callers check both. Distance and bearing are worked
// out from the present position on each call.
void NavigationValues::updateWaypointLabels()
{
    SensorsManager* hub = sensors();
    const NSDictionary* waypoint = nextWaypoint_.get();
    const double latitude = WaypointRecord::number(waypoint, "waypoint_latitude");
    const double longitude = WaypointRecord::number(waypoint, "waypoint_longitude");
    const double distance = hub->distanceToLat(latitude, longitude);
    // Map mode 0 means magnetic. fillNavigationCell uses the same test, so bearing and track share
    // one reference and can be compared.
    const double bearing = Units::sharedUnits().integerForKey("mapMode") == 0
                               ? hub->magneticAngleToLat(latitude, longitude)
                               : hub->angleToLat(latitude, longitude);
    const double groundspeed = hub->groundspeed();
    // Standing still there is no time to give, and dividing by zero is avoided; both times then
    // show "-".
    if (groundspeed > 0) {
        // Whole seconds, cut off: 9000 m at 50 m/s gives 180 s, shown as "3:00". Minutes aren't
        // turned into hours, so 5400 s reads "90:00".
        const long ete = static_cast<long>(distance / groundspeed);
        // The arrival is counted from the clock at this moment, so it moves on when the craft
        // slows down.
        const double arrival = NSDate::dateWithTimeIntervalSinceNow(static_cast<double>(ete))->timeIntervalSince1970();
        nextETA_->setText(nsString(utcHourAndMinute(arrival)));
        char text[32];
        std::snprintf(text, sizeof text, "%li:%02li", ete / 60, ete % 60);
        nextETE_->setText(nsString(text));
    } else {
        nextETA_->setText(nsString("-"));
        nextETE_->setText(nsString("-"));
    }
    nextIdent_->setText(nsString(textOrDash(waypoint, "waypoint_id")));
    nextName_->setText(nsString(textOrDash(waypoint, "waypoint_name")));
    char text[16];
    // Three digits with the fraction cut off: 7.9 shows as "007°".
    std::snprintf(text, sizeof text, "%03i\u00b0", static_cast<int>(bearing));
    nextBearing_->setText(nsString(text));
    nextDist_->setText(nsString(hub->formattedDistance(distance)));
}

// Writes title and value of one row of the navigation section. It serves new and reused cells as
// well as the refresh, so it sets both texts each time.
void NavigationValues::fillNavigationCell(UITableViewCell* cell, long row) const
{
    SensorsManager* hub = sensors();
    const bool magnetic = Units::sharedUnits().integerForKey("mapMode") == 0;
    std::string text, value;
    switch (row) {
    case 0:
        text = "GROUNDSPEED";
        value = hub->formattedSpeed(hub->groundspeed());
        break;
    case 1:
        text = magnetic ? "MT" : "TRK";
        value = SensorsGeodesy::formattedCourse(magnetic ? hub->magneticCourse() : hub->course());
        break;
    case 2: {
        double accuracy = 0, altitude = 0;
        bool fromPressure = false;
        hub->getAltitude(accuracy, altitude, fromPressure);
        text = "ALT";
        value = hub->formattedAltitude(altitude);
        break;
    }
    // Takes row 3, the last of kNavigationRows.
    default:
        text = "FLOWN DIST";
        value = hub->formattedDistance(distanceFlown_);
        break;
    }
    cell->textLabel()->setText(nsString(text));
    cell->detailTextLabel()->setText(nsString(value));
}

// Writes one row of the GPS section: the two accuracies first, then one row for each field of the
// chosen coordinate format.
void NavigationValues::fillGPSInfoCell(UITableViewCell* cell, long row) const
{
    SensorsManager* hub = sensors();
    double latitude = 0, longitude = 0, horizontal = 0;
    if (!hub->getLatitude(latitude, longitude, horizontal))
        horizontal = -1;
    // The name and the components are borrowed pointers, so their text is copied into std::string
    // while this pool is still in place.
    BaseAutoreleasePool pool;
    std::string text, value;
    if (row == 0) {
        text = localized("#Horizontal Accuracy")->text();
        value = hub->formattedDistance(horizontal);
    } else if (row == 1) {
        double vertical = 0, altitude = 0;
        bool fromPressure = false;
        if (!hub->getAltitude(vertical, altitude, fromPressure))
            vertical = -1;
        text = localized("#Vertical Accuracy")->text();
        value = hub->formattedAltitude(vertical);
    } else {
        CoordinatesManager* coordinates = CoordinatesManager::sharedManager();
        // Row 2 is field 0, row 3 is field 1 and so on.
        const uint32_t field = static_cast<uint32_t>(row - kAccuracyRows);
        if (const BaseString* name = coordinates->fieldLabel(field, false))
            text = std::string(name->view());
        const BaseArray* components = coordinates->componentsOfCoordinate(latitude, longitude);
        // Guards against a missing list, a list shorter than the number of fields and an entry
        // that isn't a string; each ends as "n/a".
        const auto* component =
            components && field < components->count() ? dynamic_cast<const BaseString*>(components->objectAtIndex(field))
                                                       : nullptr;
        value = component ? std::string(component->view()) : "n/a";
    }
    cell->textLabel()->setText(nsString(text));
    cell->detailTextLabel()->setText(nsString(value));
}

// ---- the table --------------------------------------------------------------------------

std::vector<std::string> NavigationValues::sections() const
{
    if (nextWaypoint_)
        return {kWaypointSection, kNavigationSection, kGPSInfoSection};
    return {kNavigationSection, kGPSInfoSection};
}

long NavigationValues::gpsInfoRowCount() const
{
    BaseAutoreleasePool pool;
    // The number of fields depends on the coordinate format: with two fields the section has 2 + 2
    // = 4 rows.
    return kAccuracyRows + static_cast<long>(CoordinatesManager::sharedManager()->fieldCount());
}

long NavigationValues::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(sections().size()); }

Ref<NSString> NavigationValues::tableView_titleForHeaderInSection(UITableView*, long section)
{
    const std::vector<std::string> shown = sections();
    if (section < 0 || section >= static_cast<long>(shown.size()))
        return nullptr;
    // A section's name is also the localisation key of its header.
    return localized(shown[static_cast<std::size_t>(section)].c_str());
}

long NavigationValues::tableView_numberOfRowsInSection(UITableView*, long section)
{
    const std::vector<std::string> shown = sections();
    if (section < 0 || section >= static_cast<long>(shown.size()))
        return 0;
    const std::string& name = shown[static_cast<std::size_t>(section)];
    if (name == kWaypointSection)
        return kWaypointRows;
    return name == kNavigationSection ? kNavigationRows : gpsInfoRowCount();
}

double NavigationValues::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    // The waypoint section can only be the first, so rows elsewhere have the standard height.
    if (sections().front() != kWaypointSection || indexPath->section() != 0)
        return kRowHeight;
    // Row 2 is measured by the bearing cell as well, because both value cells are made with the
    // same height of 50. The name row has 64.
    const UITableViewCell* cell = indexPath->row() == 0 ? nextCell_.get() : brgDistCell_.get();
    return cell ? cell->frame().size.height : 0;
}

Ref<UITableViewCell> NavigationValues::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const std::vector<std::string> shown = sections();
    // Used without a range check: the table asks only for sections that
    // numberOfSectionsInTableView reported, so a change in the number of sections must be followed
    // by a reload.
    const std::string& name = shown[static_cast<std::size_t>(indexPath->section())];
    const long row = indexPath->row();
    if (name == kWaypointSection) {
        const Ref<UITableViewCell>& cell = row == 0 ? nextCell_ : row == 1 ? brgDistCell_ : eteEtaCell_;
        // The table needs a cell in any case, so an empty one stands in when the waypoint cells
        // haven't been built.
        return cell ? cell : makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    }
    // The section name serves as reuse identifier, so a navigation cell with its large green value
    // never turns up in the GPS section.
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(name);
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, name);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(18));
        cell->textLabel()->setTextColor(UIColor::yellowColor());
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        cell->detailTextLabel()->setBackgroundColor(UIColor::clearColor());
        if (name == kNavigationSection) {
            cell->detailTextLabel()->setFont(UIFont::boldSystemFontOfSize(26));
            cell->detailTextLabel()->setTextColor(valueGreen());
        } else {
            cell->contentView()->setBackgroundColor(UIColor::blackColor());
            cell->detailTextLabel()->setFont(UIFont::boldSystemFontOfSize(18));
            cell->detailTextLabel()->setTextColor(UIColor::lightGrayColor());
        }
    }
    // Done for new and reused cells alike, as a reused one still carries the texts of its former
    // row.
    if (name == kNavigationSection)
        fillNavigationCell(cell.get(), row);
    else
        fillGPSInfoCell(cell.get(), row);
    return cell;
}

void NavigationValues::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    // Rows have no action of their own, so a tapped row doesn't stay selected.
    tableView->deselectRowAtIndexPath(indexPath, true);
}
