#include "app/navplan/TimeController.h"

#include <cmath>
#include <cstdio>

#include "app/aerodata/AirportsDatabase.h"
#include "app/aircraft/Aircraft.h"
#include "app/navplan/AircraftIdentEditor.h"
#include "app/navplan/CrewEditor.h"
#include "app/navplan/FlightController.h"
#include "app/navplan/LandingsEditor.h"
#include "app/navplan/LocationEditor.h"
#include "app/navplan/RemarksEditor.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "app/sensors/FlightRecorderTimes.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIColor.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using V = FlightLogValues;

constexpr const char* kDateKeys[] = {"blockOffDate", "takeOffDate", "landingDate", "blockOnDate"};
constexpr const char* kTags[] = {"#blockoff", "#takeoff", "#landing", "#blockon"};

// The empty text for nil.
std::string plainText(const Ref<NSString>& text)
{
    return text ? text->text() : std::string();
}

bool setting(const char* key)
{
    const Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get());
    const auto* number = dynamic_cast<const NSNumber*>(value.get());
    return number && number->boolValue();
}

std::string format(const char* pattern, auto... values)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A total of whole minutes in the user's form.
std::string totalOfMinutes(long long minutes, double hours)
{
    const bool decimal = setting("timeTotalAsDecimal");
    if (minutes < 0)
        return decimal ? "?" : "?? : ??";
    return decimal ? format("%.02f", hours) : format("%02i:%02i", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

long long wholeMinutes(double seconds)
{
    return static_cast<long long>(std::trunc(seconds / 60));
}

// A running duration on the badge: whole seconds as hours and minutes.
std::string badgeDuration(double seconds)
{
    const long long whole = static_cast<long long>(std::trunc(seconds));
    return format("%02i:%02i", static_cast<int>(whole / 3600), static_cast<int>(whole / 60 % 60));
}

constexpr const char* kSections[] = {"#Aircraft", "#Locations", "#Times", "#Landings", "#Totals", "#Remarks"};
enum Section { kAircraftSection, kLocationsSection, kTimesSection, kLandingsSection, kTotalsSection, kRemarksSection };

Ref<NSString> localized(const char* key)
{
    return localizedNSString(nsString(key).get());
}

std::size_t hashOf(const NSObject* object)
{
    return object ? object->hash() : 0;
}

Ref<NSDate> dateIn(const NSDictionary* state, const char* key)
{
    const double seconds = V::doubleIn(state, key);
    return seconds > 0 ? NSDate::dateWithTimeIntervalSince1970(seconds) : nullptr;
}

}  // namespace

TimeController* TimeController::currentFlightSharedTimerController()
{
    static TimeController* const shared = [] {
        TimeController* controller = keptForever(createTimerController().get());
        controller->currentFlightLog_ = true;
        controller->enableTimer();
        FlightRecorderTimes times;
        times.blockOffDate = [controller] { return controller->blockOffDate(); };
        times.formatFlightDate = [](double seconds) {
            return nsString(formatFlightDate(NSNumber::numberWithDouble(seconds).get()));
        };
        times.formatFlightTime = [](double seconds) {
            return nsString(formatFlightTime(NSNumber::numberWithDouble(seconds).get()));
        };
        times.resetTimeAndEvents = [controller] { controller->resetTimeAndEvents(); };
        FlightRecorderTimes::setCurrentFlight(times);
        return controller;
    }();
    return shared;
}

Ref<TimeController> TimeController::createTimerController()
{
    auto controller = makeRef<TimeController>();
    controller->setIdentifier(nsString("Flight time"));
    controller->tabBarItem()->setImage(UIImage::imageNamed("logs.png"));
    return controller;
}

TimeController::TimeController()
{
    tabBarItem()->setImage(UIImage::imageNamed("time.png"));
    setContentSizeForViewInPopover({320, 480});
}

TimeController::~TimeController()
{
    disableTimer();
    if (warningWindow_)
        warningWindow_->setHidden(true);
}

// ---- formatting ------------------------------------------------------------

std::string TimeController::formatFlightTime(const NSNumber* seconds)
{
    if (!seconds || !(seconds->doubleValue() > 0))
        return "-";
    const CivilTime time = CivilTime::at(seconds->doubleValue(), 0);
    return format("%02i:%02i UTC", time.hour, time.minute);
}

std::string TimeController::formatFlightDate(const NSNumber* seconds)
{
    if (!seconds)
        return "-";
    auto formatter = makeRef<NSDateFormatter>();
    formatter->setDateStyle(NSDateFormatterShortStyle);
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(seconds->doubleValue()).get())->text();
}

std::string TimeController::formatFlightDateForExport(const NSNumber* seconds)
{
    if (!seconds)
        return "-";
    const CivilTime time = CivilTime::at(seconds->doubleValue(), 0);
    return format("%04i/%02i/%02i", static_cast<int>(time.year), time.month, time.day);
}

std::string TimeController::formattedTotalForStartInterval(const NSNumber* start, const NSNumber* endInterval)
{
    if (!start || !endInterval || start->doubleValue() == 0 || endInterval->doubleValue() == 0)
        return setting("timeTotalAsDecimal") ? "-" : "- : -";
    const long long minutes = wholeMinutes(endInterval->doubleValue()) - wholeMinutes(start->doubleValue());
    return totalOfMinutes(minutes, static_cast<double>(minutes) / 60.0);
}

std::string TimeController::formattedTotalForDelta(double seconds)
{
    return totalOfMinutes(seconds < 0 ? -1 : wholeMinutes(seconds), seconds / 3600.0);
}

std::string TimeController::formattedTotalForStartDate(const NSDate* start, const NSDate* endDate) const
{
    if (!start || !endDate)
        return setting("timeTotalAsDecimal") ? "-" : "- : -";
    return formattedTotalForStartInterval(NSNumber::numberWithDouble(start->timeIntervalSince1970()).get(),
                                          NSNumber::numberWithDouble(endDate->timeIntervalSince1970()).get());
}

std::string TimeController::timeText(const NSDate* date)
{
    return formatFlightTime(NSNumber::numberWithDouble(date->timeIntervalSince1970()).get());
}

std::string TimeController::formattedDateForTag(const std::string& tag) const
{
    for (int row = kBlockOff; row <= kBlockOn; ++row)
        if (tag == kTags[row])
            if (const Ref<NSDate> date = dateOfRow(static_cast<TimeRow>(row)))
                return timeText(date.get());
    return localizedNSString(nsString("#notset").get())->text();
}

// ---- the flight --------------------------------------------------------------

void TimeController::setAircraftIdent(Ref<NSString> ident)
{
    aircraftIdent_ = std::move(ident);
    stateDidChange();
}

void TimeController::setDeparture(Ref<NSDictionary> aerodrome)
{
    departure_ = std::move(aerodrome);
    stateDidChange();
}

void TimeController::setArrival(Ref<NSDictionary> aerodrome)
{
    arrival_ = std::move(aerodrome);
    stateDidChange();
}

Ref<NSDate> TimeController::dateOfRow(TimeRow row) const
{
    std::lock_guard hold(datesLock_);
    const Ref<NSDate>* dates[] = {&blockOffDate_, &takeOffDate_, &landingDate_, &blockOnDate_};
    return *dates[row];
}

void TimeController::setDateOfRow(TimeRow row, Ref<NSDate> date)
{
    if (row == kBlockOff) {
        setBlockOffDate(std::move(date));
        return;
    }
    {
        std::lock_guard hold(datesLock_);
        Ref<NSDate>* dates[] = {&blockOffDate_, &takeOffDate_, &landingDate_, &blockOnDate_};
        *dates[row] = std::move(date);
    }
    stateDidChange();
}

Ref<NSDate> TimeController::blockOffDate() const
{
    return dateOfRow(kBlockOff);
}

Ref<NSDate> TimeController::takeOffDate() const
{
    return dateOfRow(kTakeOff);
}

Ref<NSDate> TimeController::landingDate() const
{
    return dateOfRow(kLanding);
}

Ref<NSDate> TimeController::blockOnDate() const
{
    return dateOfRow(kBlockOn);
}

void TimeController::setTakeOffDate(Ref<NSDate> date)
{
    setDateOfRow(kTakeOff, std::move(date));
}

void TimeController::setLandingDate(Ref<NSDate> date)
{
    setDateOfRow(kLanding, std::move(date));
}

void TimeController::setBlockOnDate(Ref<NSDate> date)
{
    setDateOfRow(kBlockOn, std::move(date));
}

void TimeController::setBlockOffDate(Ref<NSDate> date)
{
    if (flightController_ && date && !blockOffDate() && services_.startTrackedFlight) {
        if (services_.setTrackedAircraft) {
            const Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
            services_.setTrackedAircraft(plainText(aircraft ? aircraft->identifier() : nullptr),
                                         plainText(aircraft ? aircraft->manufacturer() : nullptr),
                                         plainText(aircraft ? aircraft->atcType() : nullptr), "ACFT");
        }
        const Ref<NSString> flightID = flightController_->flightID();
        const bool signedIn = services_.startTrackedFlight(flightID ? flightID->text() : std::string());
        if (!signedIn && services_.isTrackingEnabled && services_.isTrackingEnabled())
            makeRef<UIAlertView>(
                nsString("Tracking service error"),
                nsString("You are not currently connected and authenticated to the tracking service. To ensure that "
                        "your flight will be tracked you should ensure that :\n-Your username/password is correct in "
                        "the Pelindor services panel\n-Your account is not blocked\n-You are connected to the mobile "
                        "network"),
                nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
                ->show();
    }
    {
        std::lock_guard hold(datesLock_);
        blockOffDate_ = std::move(date);
    }
    stateDidChange();
}

void TimeController::setLandingCount(int count)
{
    landingCount_ = count;
    stateDidChange();
}

void TimeController::setFuelmode(int mode)
{
    fuelmode_ = mode;
    stateDidChange();
}

void TimeController::storeCrew(Ref<NSString> crew)
{
    crew_ = std::move(crew);
    stateDidChange();
}

void TimeController::storeRemarks(Ref<NSString> remarks)
{
    remarks_ = std::move(remarks);
    stateDidChange();
}

Ref<NSString> TimeController::getTheCrew() const
{
    return crew_ ? crew_ : nsString("");
}

Ref<NSString> TimeController::getTheRemark() const
{
    return remarks_ ? remarks_ : nsString("");
}

void TimeController::setIdentifier(Ref<NSString> identifier)
{
    identifier_ = std::move(identifier);
    setTitle(identifier_ ? localizedNSString(identifier_.get()) : nullptr);
}

void TimeController::stateDidChange()
{
    if (flightController_ && !restoring_)
        flightController_->timeLogDidChange();
}

// ---- the persistent state ------------------------------------------------------

Ref<NSMutableDictionary> TimeController::persistentState() const
{
    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(12);
    if (aircraftIdent_)
        V::put(state.get(), "aircraft_callsign", aircraftIdent_);
    if (const Ref<NSString> id = V::stringIn(departure_.get(), "waypoint_id"); departure_ && id)
        V::put(state.get(), "departure", id);
    if (const Ref<NSString> id = V::stringIn(arrival_.get(), "waypoint_id"); arrival_ && id)
        V::put(state.get(), "arrival", id);
    for (int row = kBlockOff; row <= kBlockOn; ++row)
        if (const Ref<NSDate> date = dateOfRow(static_cast<TimeRow>(row)))
            V::putDouble(state.get(), kDateKeys[row], date->timeIntervalSince1970());
    V::put(state.get(), "crew", getTheCrew());
    V::put(state.get(), "remarks", getTheRemark());
    V::putInteger(state.get(), "landingCount", landingCount_);
    V::putInteger(state.get(), "fuelmode", fuelmode_);
    V::putInteger(state.get(), "numberOfFuelWarnings", numberOfFuelWarnings_);
    return state;
}

void TimeController::setPersistentState(const NSDictionary* state)
{
    restoring_ = true;  // announced once, when every field is in place
    aircraftIdent_ = V::stringIn(state, "aircraft_callsign");
    auto aerodrome = [this, state](const char* key) -> Ref<NSDictionary> {
        const Ref<NSObject> value = V::objectIn(state, key);
        if (auto* record = dynamic_cast<NSDictionary*>(value.get()))
            return Ref<NSDictionary>(record);
        return waypointFromID(V::stringIn(state, key).get());
    };
    departure_ = aerodrome("departure");
    arrival_ = aerodrome("arrival");
    // A first block-off time starts tracking as the pilot's entry does.
    setBlockOffDate(dateIn(state, "blockOffDate"));
    setTakeOffDate(dateIn(state, "takeOffDate"));
    setLandingDate(dateIn(state, "landingDate"));
    setBlockOnDate(dateIn(state, "blockOnDate"));
    landingCount_ = static_cast<int>(V::integerIn(state, "landingCount"));
    fuelmode_ = static_cast<int>(V::integerIn(state, "fuelmode"));
    numberOfFuelWarnings_ = static_cast<unsigned>(V::integerIn(state, "numberOfFuelWarnings"));
    remarks_ = V::stringIn(state, "remarks");
    crew_ = V::stringIn(state, "crew");
    restoring_ = false;
    stateDidChange();
}

Ref<NSDictionary> TimeController::waypointFromID(const NSString* identifier) const
{
    if (!identifier)
        return nullptr;
    if (!identifier->text().empty()) {
        AirportsDatabase* airports = services_.airports ? services_.airports : AirportsDatabase::sharedDatabase();
        if (Ref<NSMutableDictionary> found = airports->findAirportWithIdent(identifier->text()))
            return found;
    }
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(1);
    V::put(record.get(), "waypoint_id", NSString::stringWithBytes(identifier->text().data(), identifier->text().size()));
    return record;
}

// ---- actions ------------------------------------------------------------------

void TimeController::storeInLogbook()
{
    if (flightController_)
        flightController_->storeInLogbook();
}

void TimeController::resetTimeAndEvents()
{
    if (services_.closeTrackedFlight)
        services_.closeTrackedFlight();
    numberOfFuelWarnings_ = 0;
    if (flightController_)
        flightController_->resetTimeAndEvents();
}

void TimeController::displayCurrentFlightAlert()
{
    makeRef<UIAlertView>(nsString("Flight time in progress"),
                         nsString("An incomplete time log was found from previous session. Do you want to keep it or "
                                 "start a new flight ?"),
                         this, nsString("Keep"), std::vector<Ref<NSString>>{nsString("Create new")})
        ->show();
}

void TimeController::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    if (buttonIndex == alertView->cancelButtonIndex() || !flightController_)
        return;
    flightController_->saveFlightIfNeeded();
    resetTimeAndEvents();
}

void TimeController::displayCurrentFlightMessage()
{
    auto sheet = makeRef<UIActionSheet>(localized("Choose an action :"), this, localized("Cancel"),
                                        localized("Reset flight time"),
                                        std::vector<Ref<NSString>>{localized("Save time in logbook")});
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad || !view()->window())
        sheet->showInView(view());
    else
        sheet->showInView(view()->window());
}

void TimeController::actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex)
{
    if (buttonIndex == actionSheet->destructiveButtonIndex()) {
        resetTimeAndEvents();
    } else if (buttonIndex != actionSheet->cancelButtonIndex()) {
        storeInLogbook();
        resetTimeAndEvents();
    }
    if (timesTableview_)
        timesTableview_->reloadData();
}

bool TimeController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return TimeLogFieldEditor::allowsOrientation(orientation);
}

Ref<NSDate> TimeController::openTimeEditorForRow(TimeRow row)
{
    if (const Ref<NSDate> set = dateOfRow(row))
        return set;
    const Ref<NSDate> now = NSDate::dateWithTimeIntervalSinceNow(0);
    Ref<NSDate> start = now;
    if (row != kBlockOff)
        if (const Ref<NSDate> blockOff = blockOffDate();
            blockOff && std::floor(blockOff->timeIntervalSince1970() / 86400) != std::floor(now->timeIntervalSince1970() / 86400))
            start = NSDate::dateWithTimeIntervalSince1970(blockOff->timeIntervalSince1970());
    setDateOfRow(row, start);
    return start;
}

void TimeController::takeTimeEditorResult(TimeRow row, Ref<NSDate> result)
{
    setDateOfRow(row, std::move(result));
    if (row == kLanding && landingCount_ == 0)
        setLandingCount(1);
}

// ---- the badge and the fuel reminder -------------------------------------------

void TimeController::enableTimer()
{
    disableTimer();
    badgeTimer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [this](NSTimer*) { updateBadge(); });
}

void TimeController::disableTimer()
{
    if (badgeTimer_)
        badgeTimer_->invalidate();
    badgeTimer_ = nullptr;
}

Ref<NSString> TimeController::badgeText(double now, bool valuePhase) const
{
    const Ref<NSDate> blockOff = blockOffDate(), takeOff = takeOffDate(), landing = landingDate(), blockOn = blockOnDate();
    auto since = [&](const NSDate* start, double end) {
        return nsString(start ? badgeDuration(end - start->timeIntervalSince1970()) : std::string("!"));
    };
    if (blockOn)
        return valuePhase ? since(blockOff.get(), blockOn->timeIntervalSince1970()) : nsString("TT");
    if (landing)
        return valuePhase ? since(blockOff.get(), now) : nsString("BLOCK");
    if (takeOff)
        return valuePhase ? since(takeOff.get(), now) : nsString("TFT");
    if (blockOff)
        return valuePhase ? since(blockOff.get(), now) : nsString("BLOCK");
    return nullptr;
}

void TimeController::updateBadge()
{
    if (displayed_ && shownStateChecksum() != checksum_) {
        checksum_ = shownStateChecksum();
        timesTableview_->reloadData();
    }
    badgeModeValue_ = !badgeModeValue_;
    if (warningLabel_)
        warningLabel_->setTextColor(badgeModeValue_ ? UIColor::redColor() : UIColor::colorWithWhite(0.25, 1));
    tabBarItem()->setBadgeValue(badgeText(NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970(), badgeModeValue_));
    checkFuelIfNeeded();
}

void TimeController::checkFuelIfNeeded()
{
    const Ref<NSDate> takeOff = takeOffDate();
    if (fuelmode_ < 1 || !takeOff)
        return;
    const double threshold = (fuelmode_ == 1 ? 1800.0 : 3600.0) + 3600.0 * numberOfFuelWarnings_;
    if (NSDate::dateWithTimeIntervalSinceNow(0)->timeIntervalSince1970() - takeOff->timeIntervalSince1970() <= threshold)
        return;
    (void)view();  // the reminder belongs to the screen's layout
    if (warningWindow_->isHidden())
        warningWindow_->makeKeyAndVisible();
    ++numberOfFuelWarnings_;
    stateDidChange();
}

void TimeController::dismissWarningView()
{
    if (warningWindow_)
        warningWindow_->setHidden(true);
}

std::size_t TimeController::shownStateChecksum() const
{
    return hashOf(blockOffDate().get()) + hashOf(takeOffDate().get()) + hashOf(landingDate().get()) +
           hashOf(blockOnDate().get()) + hashOf(departure_.get()) + hashOf(arrival_.get()) + landingCount_;
}

void TimeController::loadView()
{
    UIViewController::loadView();
    const CGRect bounds = view()->bounds();
    timesTableview_ = makeRef<UITableView>(bounds, UITableViewStyleGrouped);
    timesTableview_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    timesTableview_->setDataSource(this);
    timesTableview_->setDelegate(this);
    view()->addSubview(timesTableview_);

    // The fuel reminder: a window over everything, hidden until a reminder is due.
    warningWindow_ = makeRef<UIWindow>(CGRectMake(20, 120, bounds.size.width - 40, 150));
    warningView_ = makeRef<UIView>(warningWindow_->bounds());
    warningView_->setBackgroundColor(UIColor::colorWithRed(1, 0.95, 0.75, 1));
    warningLabel_ = makeRef<UILabel>(CGRectMake(12, 12, warningWindow_->bounds().size.width - 24, 70));
    warningLabel_->setText(localized("kFuelCheckReminder"));
    warningLabel_->setNumberOfLines(3);
    warningLabel_->setLineBreakMode(NSLineBreakByWordWrapping);
    warningLabel_->setTextAlignment(NSTextAlignmentCenter);
    warningView_->addSubview(warningLabel_);
    Ref<UIButton> dismiss = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    dismiss->setFrame(CGRectMake(warningWindow_->bounds().size.width / 2 - 60, 96, 120, 40));
    dismiss->setTitle(localized("kFuelCheckDone"), UIControlStateNormal);
    dismiss->addTarget(this, [this](UIControl*) { dismissWarningView(); }, UIControlEventTouchUpInside);
    warningView_->addSubview(dismiss);
    warningWindow_->addSubview(warningView_);
}

void TimeController::showLogbook()
{
    LogsController* logbook = flightController_ ? flightController_->logbook() : LogsController::sharedController();
    if (UINavigationController* navigation = navigationController())
        if (navigation->topViewController() == this)
            navigation->pushViewController(Ref<UIViewController>(logbook), true);
}

void TimeController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (currentFlightLog_ && !navigationItem()->rightBarButtonItem())
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
            UIBarButtonSystemItemEdit, [this](UIBarButtonItem*) { displayCurrentFlightMessage(); }));
    if (currentFlightLog_ && !navigationItem()->leftBarButtonItem())
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle(
            localized("#Logbook"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem*) { showLogbook(); }));
    if (timeController_) {
        const TimeRow row = editedRow_;
        const Ref<NSDate> result = timeController_->theNewDate();
        timeController_ = nullptr;
        takeTimeEditorResult(row, result);
    }
    timesTableview_->setFrame(view()->bounds());
    timesTableview_->reloadData();
    checksum_ = shownStateChecksum();
    displayed_ = true;
}

void TimeController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    displayed_ = false;
}

long TimeController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    static const long rows[] = {1, 2, 4, 1, 2, 2};
    return section >= 0 && section < 6 ? rows[section] : 0;
}

Ref<NSString> TimeController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section >= 0 && section < 6 ? localized(kSections[section]) : nullptr;
}

Ref<UITableViewCell> TimeController::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    static const char* const reuse[] = {"AircraftCell", "LocationCell", "TimeCell", "LandingsCell", "TimeCell", "LandingsCell"};
    const long section = indexPath->section(), row = indexPath->row();
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(reuse[section]);
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, reuse[section]);
    std::string label, value;
    auto orNotSet = [](const NSString* text) { return text && !text->text().empty() ? text->text() : std::string("Not Set"); };
    switch (section) {
    case kAircraftSection:
        label = "#AircraftIdent", value = orNotSet(aircraftIdent_.get());
        break;
    case kLocationsSection:
        label = row == 0 ? "#departure" : "#arrival";
        value = orNotSet(V::stringIn((row == 0 ? departure_ : arrival_).get(), "waypoint_id").get());
        break;
    case kTimesSection:
        label = kTags[row], value = formattedDateForTag(kTags[row]);
        break;
    case kLandingsSection:
        label = "#Landings", value = format("%i", landingCount_);
        break;
    case kTotalsSection:
        label = row == 0 ? "#blocktime" : "#trueflighttime";
        value = row == 0 ? formattedTotalForStartDate(blockOffDate().get(), blockOnDate().get())
                         : formattedTotalForStartDate(takeOffDate().get(), landingDate().get());
        break;
    default:
        label = row == 0 ? "#Crew" : "#Remarks", value = (row == 0 ? getTheCrew() : getTheRemark())->text();
        break;
    }
    cell->textLabel()->setText(localized(label.c_str()));
    cell->detailTextLabel()->setText(nsString(value));
    cell->setAccessoryType(section == kTotalsSection ? UITableViewCellAccessoryNone
                                                     : UITableViewCellAccessoryDisclosureIndicator);
    cell->setBackgroundColor(row % 2 ? UIColor::colorWithRed(0.8, 0.8, 1.0, 1.0) : UIColor::whiteColor());
    return cell;
}

void TimeController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() != this)
        return;
    tableView->deselectRowAtIndexPath(indexPath, true);
    const long section = indexPath->section(), row = indexPath->row();
    Ref<TimeLogFieldEditor> editor;
    switch (section) {
    case kAircraftSection:
        editor = AircraftIdentEditor::tempController();
        break;
    case kLocationsSection: {
        Ref<LocationEditor> location = LocationEditor::tempController();
        location->setTitle(localized(row == 0 ? "#departure" : "#arrival"));
        location->setAttachedLocation(row == 0 ? departure_ : arrival_);
        location->setIsArrival(row == 1);
        editor = location;
        break;
    }
    case kLandingsSection:
        editor = LandingsEditor::tempController();
        break;
    case kRemarksSection:
        editor = row == 0 ? Ref<TimeLogFieldEditor>(CrewEditor::tempController())
                          : Ref<TimeLogFieldEditor>(RemarksEditor::tempController());
        break;
    default:
        break;
    }
    if (editor) {
        editor->setTimeController(this);
        if (navigation)
            navigation->pushViewController(editor, true);
        return;
    }
    if (section != kTimesSection)
        return;
    editedRow_ = static_cast<TimeRow>(indexPath->row());
    timeController_ = SetTimeController::tempController();
    timeController_->setTitle(localized(kTags[editedRow_]));
    timeController_->setDate(openTimeEditorForRow(editedRow_));
    if (navigation)
        navigation->pushViewController(timeController_, true);
}
