#include "app/sensors/RecordedFlightsViewController.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/common/SettingKeys.h"
#include "app/sensors/FlightRecorder.h"
#include "app/sensors/FlightRecorderTimes.h"
#include "app/sensors/InputAdapterFlightReplay.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIProgressOverlay.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "kit/ui/UIViewControllerExtras.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr char kCellIdentifier[] = "Cell";
constexpr long kReplayButton = 0;
constexpr long kMailButton = 1;

std::string textOf(const NSObject* value)
{
    const auto* text = dynamic_cast<const NSString*>(value);
    return text ? text->text() : std::string();
}

std::string valueIn(const NSDictionary* dictionary, const char* key)
{
    return dictionary ? textOf(dictionary->objectForKey(nsString(key).get()).get()) : std::string();
}

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string localized(const std::string& key) { return localizedNSString(nsString(key).get())->text(); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

RecordedFlightsViewController* RecordedFlightsViewController::sharedController()
{
    static RecordedFlightsViewController* const shared = [] {
        auto* controller = new RecordedFlightsViewController();
        controller->retain();
        return controller;
    }();
    return shared;
}

RecordedFlightsViewController::RecordedFlightsViewController(Ref<FlightRecorder> recorder)
    : flightRecorder_(std::move(recorder)), sections_(NSMutableDictionary::dictionaryWithCapacity(0)),
      sectionsTitles_(NSMutableArray::arrayWithCapacity(0)), flightsDetails_(NSMutableDictionary::dictionaryWithCapacity(16))
{
    setTitle(nsString("Recorded Flights"));
    tabBarItem()->setImage(UIImage::imageNamed("FlightRecorder.png"));
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 352));
}

RecordedFlightsViewController::~RecordedFlightsViewController() { hideProgress(); }

FlightRecorder* RecordedFlightsViewController::recorder()
{
    if (!flightRecorder_)
        flightRecorder_ = Ref<FlightRecorder>(FlightRecorder::sharedRecorder());
    return flightRecorder_.get();
}

Ref<NSDate> RecordedFlightsViewController::dateFromFlight(const NSString* flightID)
{
    if (!flightID)
        return nullptr;
    CivilTime time;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0, used = 0;
    long year = 0;
    char sign = 0;
    const std::string text = flightID->text();
    if (std::sscanf(text.c_str(), "%4ld-%2d-%2d %2d:%2d:%2d %c%2d%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &sign, &zoneHours, &zoneMinutes, &used) != 9 ||
        static_cast<std::size_t>(used) != text.size() || (sign != '+' && sign != '-') || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return nullptr;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    const long offset = (sign == '-' ? -1 : 1) * (zoneHours * 3600L + zoneMinutes * 60L);
    return NSDate::dateWithTimeIntervalSince1970(time.secondsSince1970(offset));
}

void RecordedFlightsViewController::getYear(int* year, int* month, int* day, int* hour, int* minute, int* second,
                                            const NSDate* fromDate, long timeZoneOffset)
{
    const CivilTime time = CivilTime::at(fromDate->timeIntervalSince1970(), timeZoneOffset);
    for (auto [out, value] : {std::pair{year, static_cast<int>(time.year)}, std::pair{month, time.month},
                              std::pair{day, time.day}, std::pair{hour, time.hour}, std::pair{minute, time.minute},
                              std::pair{second, time.second}})
        if (out)
            *out = value;
}

Ref<NSString> RecordedFlightsViewController::yearMonthFromTag(const NSString* tag)
{
    const std::string text = tag ? tag->text() : std::string();
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos)
        return nullptr;
    const int year = std::atoi(text.substr(0, dot).c_str());
    const int month = std::atoi(text.substr(dot + 1).c_str());
    return nsString(format("%s %i", localized(format("ML_%i", month)).c_str(), year));
}

Ref<NSString> RecordedFlightsViewController::formattedFlight(const NSString* flightID)
{
    const Ref<NSDate> date = dateFromFlight(flightID);
    if (!date)
        return nullptr;
    int month = 0, day = 0, hour = 0, minute = 0;
    getYear(nullptr, &month, &day, &hour, &minute, nullptr, date.get(), 0);
    return nsString(format("%s %i - %i:%02i utc", localized(format("M_%i", month)).c_str(), day, hour, minute));
}

Ref<NSDictionary> RecordedFlightsViewController::informationOf(const NSString* flightID)
{
    {
        std::lock_guard hold(detailsLock_);
        if (auto* details = dynamic_cast<NSDictionary*>(flightsDetails_->objectForKey(flightID).get()))
            return Ref<NSDictionary>(details);
    }
    // Asked outside the lock: the recorder reads its database.
    Ref<NSDictionary> details = recorder()->flightInformation(flightID);
    std::lock_guard hold(detailsLock_);
    flightsDetails_->setObject(details, nsString(flightID->text()));
    return details;
}

Ref<NSString> RecordedFlightsViewController::flightDetails(const NSString* flightID)
{
    const Ref<NSDictionary> details = informationOf(flightID);
    return nsString(valueIn(details.get(), "from") + " - " + valueIn(details.get(), "to") + ", " +
                    valueIn(details.get(), "duration"));
}

Ref<NSString> RecordedFlightsViewController::fullFlightDescription(const NSString* flightID)
{
    const Ref<NSDate> date = dateFromFlight(flightID);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (date)
        getYear(&year, &month, &day, &hour, &minute, nullptr, date.get(), 0);
    const Ref<NSDictionary> details = informationOf(flightID);
    return nsString(format("%i-%i-%i %i:%i ", year, month, day, hour, minute) + valueIn(details.get(), "from") + "-" +
                    valueIn(details.get(), "to") + ", " + valueIn(details.get(), "duration"));
}

Ref<NSArray> RecordedFlightsViewController::flightsOfSection(long section) const
{
    if (section < 0 || static_cast<std::size_t>(section) >= sectionsTitles_->count())
        return NSMutableArray::arrayWithCapacity(0);
    Ref<NSObject> flights = sections_->objectForKey(static_cast<NSString*>(sectionsTitles_->objectAtIndex(section).get()));
    auto* list = dynamic_cast<NSArray*>(flights.get());
    return list ? Ref<NSArray>(list) : NSMutableArray::arrayWithCapacity(0);
}

void RecordedFlightsViewController::loadFlights()
{
    hideProgress();
    Ref<UIProgressOverlay> overlay = UIProgressOverlay::showOverlayAddedTo(view(), true);
    overlay->setMode(UIProgressOverlayModeDeterminate);
    overlay->setLabelText(nsString("Loading flights…"));
    overlay->retain();
    progressView_ = overlay.get();
    FlightRecorder* flights = recorder();
    Ref<RecordedFlightsViewController> screen(this);
    ++loadsUnderway_;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0), [screen, flights, overlay]() mutable {
        Ref<NSMutableDictionary> sections;
        Ref<NSMutableArray> titles;
        if (screen->progressView_.load() == overlay.get())
            screen->collectFlights(flights, overlay.get(), sections, titles);
        // Back on the main queue even when stopped: the screen and the overlay
        // move there and are let go there, never on this queue.
        dispatch_async(dispatch_get_main_queue(), [screen = std::move(screen), overlay = std::move(overlay),
                                                   sections, titles] {
            --screen->loadsUnderway_;
            if (!sections || screen->progressView_.load() != overlay.get())
                return;
            screen->sections_ = sections;
            screen->sectionsTitles_ = titles;
            screen->tableView()->reloadData();
            screen->hideProgress();
        });
    });
}

void RecordedFlightsViewController::collectFlights(FlightRecorder* flights, UIProgressOverlay* overlay,
                                                   Ref<NSMutableDictionary>& sections, Ref<NSMutableArray>& titles)
{
    const Ref<NSArray> identifiers = flights->availableFlights();
    const std::size_t count = identifiers->count();
    std::map<std::string, Ref<NSMutableArray>> months;
    for (std::size_t i = 0; i < count; ++i) {
        if (progressView_.load() != overlay)
            return;
        const auto* flight = dynamic_cast<NSString*>(identifiers->objectAtIndex(i).get());
        const Ref<NSDate> date = dateFromFlight(flight);
        if (!date)
            continue;
        int year = 0, month = 0;
        getYear(&year, &month, nullptr, nullptr, nullptr, nullptr, date.get(), 0);
        Ref<NSMutableArray>& list = months[format("%i.%02i", year, month)];
        if (!list)
            list = NSMutableArray::arrayWithCapacity(8);
        list->addObject(nsString(flight->text()));
        flightDetails(flight);
        const float progress = static_cast<float>(i + 1) / static_cast<float>(count);
        // The overlay is a view: only the main thread touches it.
        dispatch_async(dispatch_get_main_queue(),
                       [shown = Ref<UIProgressOverlay>(overlay), progress] { shown->setProgress(progress); });
    }
    if (progressView_.load() != overlay)
        return;
    sections = NSMutableDictionary::dictionaryWithCapacity(months.size());
    titles = NSMutableArray::arrayWithCapacity(months.size());
    // Newest month first: the map holds them ascending.
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        sections->setObject(month->second, nsString(month->first));
        titles->addObject(nsString(month->first));
    }
}

void RecordedFlightsViewController::hideProgress()
{
    UIProgressOverlay* overlay = progressView_.exchange(nullptr);
    if (!overlay)
        return;
    overlay->hide(true);
    overlay->release();
}


void RecordedFlightsViewController::viewWillAppear(bool animated)
{
    sections_ = NSMutableDictionary::dictionaryWithCapacity(0);
    sectionsTitles_ = NSMutableArray::arrayWithCapacity(0);
    UITableViewController::viewWillAppear(animated);
}

void RecordedFlightsViewController::viewDidAppear(bool animated)
{
    UITableViewController::viewDidAppear(animated);
    loadFlights();
}

void RecordedFlightsViewController::viewWillDisappear(bool animated)
{
    hideProgress();
    UITableViewController::viewWillDisappear(animated);
}

void RecordedFlightsViewController::viewDidUnload()
{
    {
        std::lock_guard hold(detailsLock_);
        flightsDetails_ = NSMutableDictionary::dictionaryWithCapacity(16);
    }
    UITableViewController::viewDidUnload();
}

long RecordedFlightsViewController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<long>(sectionsTitles_->count());
}

long RecordedFlightsViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    return static_cast<long>(flightsOfSection(section)->count());
}

Ref<NSString> RecordedFlightsViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section < 0 || static_cast<std::size_t>(section) >= sectionsTitles_->count())
        return nullptr;
    return yearMonthFromTag(static_cast<NSString*>(sectionsTitles_->objectAtIndex(section).get()));
}

NSString* RecordedFlightsViewController::flightAt(NSIndexPath* indexPath) const
{
    const Ref<NSArray> flights = flightsOfSection(indexPath->section());
    if (indexPath->row() < 0 || static_cast<std::size_t>(indexPath->row()) >= flights->count())
        return nullptr;
    // The sections' lists hold their identifiers for as long as the screen keeps them.
    return static_cast<NSString*>(flights->objectAtIndex(indexPath->row()).get());
}

Ref<UITableViewCell> RecordedFlightsViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                   NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, kCellIdentifier);
    NSString* flight = flightAt(indexPath);
    cell->textLabel()->setText(flight ? flightDetails(flight) : nullptr);
    cell->detailTextLabel()->setText(flight ? formattedFlight(flight) : nullptr);
    cell->setBackgroundColor(indexPath->row() % 2 == 1 ? UIColor::colorWithRed(0.9, 0.9, 1.0, 1.0)
                                                       : UIColor::whiteColor());
    return cell;
}

void RecordedFlightsViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    selectedItem_ = Ref<NSString>(flightAt(indexPath));
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (!selectedItem_)
        return;
    auto sheet = makeRef<UIActionSheet>(nsString("Choose an action :"), this, nsString("Cancel"),
                                        nsString("Flight replay"), std::vector<Ref<NSString>>{nsString("Send by email…")});
    if (isTablet() || !view()->window())
        sheet->showInView(view());
    else
        sheet->showInView(view()->window());
}

void RecordedFlightsViewController::actionSheet_didDismissWithButtonIndex(UIActionSheet*, long buttonIndex)
{
    if (selectedItem_) {
        if (buttonIndex == kReplayButton)
            replaySelectedFlight();
        else if (buttonIndex == kMailButton)
            mailSelectedFlight();
    }
    selectedItem_.reset();
}

void RecordedFlightsViewController::replaySelectedFlight()
{
    // Asked before anything is reset: the adapter would refuse the replay
    // only after the flight in progress had lost its time log.
    if (InputAdapterFlightReplay::flightInProgress()) {
        makeRef<UIAlertView>(nsString("Flight replay"),
                             nsString("A flight is in progress. End it (block on) before replaying a recorded flight."),
                             nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
            ->show();
        return;
    }
    FlightRecorder* flights = recorder();
    Ref<NSArray> samples = flights->flightSamples(selectedItem_.get());
    FlightRecorderTimes::currentFlight().resetTimeAndEvents();
    flights->manualStop();
    // On success the adapter posts kReplayDidStartNotification, on which the map switches its player button on.
    (void)InputAdapterFlightReplay::sharedAdapter()->startReplayWithFlight(std::move(samples), selectedItem_);
}

void RecordedFlightsViewController::mailSelectedFlight()
{
    if (!MFMailComposeViewController::canSendMail()) {
        makeRef<UIAlertView>(nsString("Error"),
                             nsString("Your device is currently not configured to send mails. Please setup an email "
                                      "account before trying to send data by email."),
                             nullptr, nsString("OK"), std::vector<Ref<NSString>>{})
            ->show();
        return;
    }
    const std::string description = fullFlightDescription(selectedItem_.get())->text();
    auto mail = makeRef<MFMailComposeViewController>();
    mail->setMailComposeDelegate(this);
    const std::string recipient =
        textOf(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(SettingKeys::kDefaultEmailKey).get()).get());
    if (!recipient.empty())
        mail->setToRecipients({recipient});
    mail->setSubject(nsString("Pelindor recorded flight \"" + description + "\""));
    if (Ref<NSData> kml = recorder()->virtualItemForID(selectedItem_.get())) {
        // An unknown place reads "n/a"; a "/" would make the name a path.
        std::string fileName = description + ".kml";
        std::replace(fileName.begin(), fileName.end(), '/', '_');
        mail->addAttachmentData(kml.get(), "application/vnd.google-earth.kml+xml", fileName);
    }
    mail->setMessageBody(nsString("Flight recorded by Pelindor Pro 5 for iOS"), false);
    presentModalViewController(mail, true);
}

void RecordedFlightsViewController::mailComposeController_didFinishWithResult(MFMailComposeViewController* controller,
                                                                              MFMailComposeResult, NSError*)
{
    UIViewControllerExtras::fixedDismissModal(controller);
}

void RecordedFlightsViewController::tableView_commitEditingStyle(UITableView* tableView,
                                                                 UITableViewCellEditingStyle style,
                                                                 NSIndexPath* indexPath)
{
    if (style != UITableViewCellEditingStyleDelete)
        return;
    NSString* flight = flightAt(indexPath);
    if (!flight || !recorder()->deleteFlight(flight))
        return;
    loadFlights();
    Ref<UITableView> table(tableView);
    NSRunLoop::mainRunLoop()->performAfterDelay([table] { table->reloadData(); }, 0.35);
}
