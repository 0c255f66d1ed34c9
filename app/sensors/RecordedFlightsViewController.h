#pragma once

#include <atomic>
#include <mutex>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UITableViewController.h"

class FlightRecorder;
class UIProgressOverlay;

// "Recorded Flights": the flight recorder's flights grouped by month (UTC),
// newest month first; a flight is replayed on the map or mailed as KML, and
// deleted by swiping. The list loads on a global queue each time the screen
// appears; leaving the screen drops the overlay, which stops a running load.
//
// A replay is refused while a flight is in progress, before anything of that
// flight (its time log, its recording) is touched.
class RecordedFlightsViewController : public UITableViewController,
                                      public UIActionSheetDelegate,
                                      public MFMailComposeViewControllerDelegate {
public:
    static RecordedFlightsViewController* sharedController();
    // Over `recorder` (the shared recorder, fetched on the first load, when null).
    explicit RecordedFlightsViewController(Ref<FlightRecorder> recorder = nullptr);
    ~RecordedFlightsViewController() override;

    // "yyyy-MM-dd HH:mm:ss ZZZ"; nil when the identifier does not read so.
    static Ref<NSDate> dateFromFlight(const NSString* flightID);
    // Gregorian fields of a date at `timeZoneOffset` seconds east of UTC; null outputs are skipped.
    static void getYear(int* year, int* month, int* day, int* hour, int* minute, int* second, const NSDate* fromDate,
                        long timeZoneOffset);
    // "May 2013" of "2013.05"; nil for a tag that is not two parts joined by ".".
    static Ref<NSString> yearMonthFromTag(const NSString* tag);
    // "May 4 - 9:05 utc".
    static Ref<NSString> formattedFlight(const NSString* flightID);
    // "from - to, duration", asked of the recorder once and cached.
    Ref<NSString> flightDetails(const NSString* flightID);
    // "2013-5-4 9:5 from-to, duration".
    Ref<NSString> fullFlightDescription(const NSString* flightID);

    void loadFlights();

    NSArray* sectionsTitles() const noexcept { return sectionsTitles_.get(); }
    Ref<NSArray> flightsOfSection(long section) const;
    // The overlay of the load in progress; none when no load runs.
    UIProgressOverlay* progressView() const noexcept { return progressView_.load(); }
    // Whether a load is still on its queue, stopped or not (main thread).
    bool isLoading() const noexcept { return loadsUnderway_ > 0; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

    void actionSheet_clickedButtonAtIndex(UIActionSheet*, long) override {}
    void actionSheet_didDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller, MFMailComposeResult result,
                                                   NSError* error) override;

private:
    FlightRecorder* recorder();
    // The recorder's information of the flight, asked once and cached.
    Ref<NSDictionary> informationOf(const NSString* flightID);
    NSString* flightAt(NSIndexPath* indexPath) const;
    void hideProgress();
    // The load's work on its queue: the flights by month tag, the tags newest
    // first; both left null when the overlay stops being current.
    void collectFlights(FlightRecorder* flights, UIProgressOverlay* overlay, Ref<NSMutableDictionary>& sections,
                        Ref<NSMutableArray>& titles);
    void replaySelectedFlight();
    void mailSelectedFlight();

    Ref<FlightRecorder> flightRecorder_;
    Ref<NSDictionary> sections_;
    Ref<NSArray> sectionsTitles_;
    // Written by the load's queue, read by the screen.
    std::mutex detailsLock_;
    Ref<NSMutableDictionary> flightsDetails_;
    Ref<NSString> selectedItem_;
    // The overlay of the current load; a load whose overlay is no longer
    // this one stops. Retained while set.
    std::atomic<UIProgressOverlay*> progressView_ {nullptr};
    int loadsUnderway_ = 0;
};
