#pragma once

#include <mutex>
#include <string>

#include "app/navplan/TimeLogServices.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UILabel.h"
#include "app/navplan/SetTimeController.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

class FlightController;

// The time log of a flight: the aircraft, the aerodromes, the four times
// (block off, take-off, landing, block on), the landings, the crew and a
// remark, with the block and flight times worked out from them. The
// current-flight time log lives for the whole process, owned for the flight
// by the flight controller; every second it refreshes its tab's badge with
// the running block or flight time and checks the fuel reminder. Other
// instances edit one logbook record and have no flight controller.
//
// The times come from the pilot only. Main thread, except blockOffDate,
// which the flight recorder and the replay ask from their threads.
class TimeController : public UIViewController,
                       public UIAlertViewDelegate,
                       public UIActionSheetDelegate,
                       public UITableViewDataSource,
                       public UITableViewDelegate {
public:
    // The rows of the "#Times" section, in order.
    enum TimeRow { kBlockOff = 0, kTakeOff = 1, kLanding = 2, kBlockOn = 3 };

    // The current flight's time log, created on first use with its badge
    // timer running; it gives the flight recorder its block-off date and texts.
    static TimeController* currentFlightSharedTimerController();
    // A new time log ("Flight time", tab image "logs.png").
    static Ref<TimeController> createTimerController();

    TimeController();
    ~TimeController() override;

    // ---- formatting (the one place flight times, dates and totals are formatted)
    // "%02i:%02i UTC" of seconds since 1970; "-" for nil or not above 0.
    static std::string formatFlightTime(const NSNumber* seconds);
    // The date in the short date style, in the device's zone; "-" for nil.
    static std::string formatFlightDate(const NSNumber* seconds);
    // "%04i/%02i/%02i" of the UTC date; "-" for nil.
    static std::string formatFlightDateForExport(const NSNumber* seconds);
    // The total from start to end in whole minutes ("%02i:%02i", or "%.02f"
    // hours when "timeTotalAsDecimal" is on); "- : -" or "-" when either is
    // nil or 0; "?? : ??" or "?" when the end comes first.
    static std::string formattedTotalForStartInterval(const NSNumber* start, const NSNumber* endInterval);
    // A duration in seconds as a total.
    static std::string formattedTotalForDelta(double seconds);
    std::string formattedTotalForStartDate(const NSDate* start, const NSDate* endDate) const;
    // The time of "#blockoff", "#takeoff", "#landing" or "#blockon" as
    // "%02i:%02i UTC", or the localised "#notset".
    std::string formattedDateForTag(const std::string& tag) const;

    // ---- the flight
    Ref<NSString> aircraftIdent() const { return aircraftIdent_; }
    void setAircraftIdent(Ref<NSString> ident);
    Ref<NSDictionary> departure() const { return departure_; }
    void setDeparture(Ref<NSDictionary> aerodrome);
    Ref<NSDictionary> arrival() const { return arrival_; }
    void setArrival(Ref<NSDictionary> aerodrome);

    Ref<NSDate> blockOffDate() const;
    // The first block-off date of the current flight starts its tracking
    // (and may show the tracking alert).
    void setBlockOffDate(Ref<NSDate> date);
    Ref<NSDate> takeOffDate() const;
    void setTakeOffDate(Ref<NSDate> date);
    Ref<NSDate> landingDate() const;
    void setLandingDate(Ref<NSDate> date);
    Ref<NSDate> blockOnDate() const;
    void setBlockOnDate(Ref<NSDate> date);
    Ref<NSDate> dateOfRow(TimeRow row) const;
    void setDateOfRow(TimeRow row, Ref<NSDate> date);

    // Signed: the pilot may enter a negative count, which is kept as such.
    int landingCount() const { return landingCount_; }
    void setLandingCount(int count);
    int fuelmode() const { return fuelmode_; }
    void setFuelmode(int mode);
    unsigned numberOfFuelWarnings() const { return numberOfFuelWarnings_; }

    void storeCrew(Ref<NSString> crew);
    void storeRemarks(Ref<NSString> remarks);
    // The crew or the remark; the empty text when none.
    Ref<NSString> getTheCrew() const;
    Ref<NSString> getTheRemark() const;

    FlightController* flightController() const { return flightController_; }
    void setFlightController(FlightController* controller) { flightController_ = controller; }
    void setServices(TimeLogServices services) { services_ = std::move(services); }

    Ref<NSString> identifier() const { return identifier_; }
    // Sets the title to the identifier's localisation.
    void setIdentifier(Ref<NSString> identifier);

    // ---- the persistent state ("timesstate" of the flight state, "times" of a logbook record)
    Ref<NSMutableDictionary> persistentState() const;
    // An empty dictionary clears everything.
    void setPersistentState(const NSDictionary* state);
    // The aerodrome record of an identifier, or a record holding only its
    // "waypoint_id" when the database does not know it; nil for nil.
    Ref<NSDictionary> waypointFromID(const NSString* identifier) const;

    // ---- actions
    void storeInLogbook();
    // Closes the tracked flight, then has the flight controller reset the flight.
    void resetTimeAndEvents();
    // "Flight time in progress" at launch: "Keep" does nothing, "Create new"
    // stores the flight when needed and resets it.
    void displayCurrentFlightAlert();
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
    // The current-flight screen's action sheet: "Reset flight time", or
    // "Save time in logbook" and then reset.
    void displayCurrentFlightMessage();
    // The logbook's root pushed over the current flight's time log (its
    // "Logbook" button): where a pilot reaches the stored flights.
    void showLogbook();
    void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    // The time a time row's editor opens on: the row's time, or when it is
    // not set now, or for the later rows a copy of the block-off time when
    // that lies on another UTC day; the default is stored first.
    Ref<NSDate> openTimeEditorForRow(TimeRow row);
    // The time editor's result replaces the time it was opened for; setting
    // or deleting the landing time makes a landing count of 0 one.
    void takeTimeEditorResult(TimeRow row, Ref<NSDate> result);

    // ---- the badge and the fuel reminder
    void enableTimer();
    void disableTimer();
    // One second's tick: reloads a shown screen whose flight changed, blinks,
    // sets the badge, checks the fuel reminder.
    void updateBadge();
    // The badge text for the time `now` and the blink phase; nil for none.
    Ref<NSString> badgeText(double now, bool valuePhase) const;
    bool badgeModeValue() const { return badgeModeValue_; }
    void checkFuelIfNeeded();
    void dismissWarningView();
    UIWindow* warningWindow() const { return warningWindow_.get(); }
    UILabel* warningLabel() const { return warningLabel_.get(); }

    // ---- the screen: six sections of rows; a time row opens the time editor,
    // whose result is taken when the screen shows again.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Portrait always; the other orientations on a tablet.
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    UITableView* timesTableview() const { return timesTableview_.get(); }
    SetTimeController* timeEditor() const { return timeController_.get(); }
    long numberOfSectionsInTableView(UITableView*) override { return 6; }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    void stateDidChange();
    std::size_t shownStateChecksum() const;
    static std::string timeText(const NSDate* date);

    mutable std::mutex datesLock_;  // the four dates
    Ref<NSDate> blockOffDate_, takeOffDate_, landingDate_, blockOnDate_;

    Ref<NSString> aircraftIdent_;
    Ref<NSDictionary> departure_, arrival_;
    Ref<NSString> crew_, remarks_;
    int landingCount_ = 0;
    int fuelmode_ = 0;
    unsigned numberOfFuelWarnings_ = 0;
    FlightController* flightController_ = nullptr;
    bool restoring_ = false;
    TimeLogServices services_;
    Ref<NSString> identifier_;

    Ref<NSTimer> badgeTimer_;
    bool badgeModeValue_ = false;
    bool displayed_ = false;
    bool currentFlightLog_ = false;  // the process's current-flight time log
    std::size_t checksum_ = 0;

    Ref<UITableView> timesTableview_;
    Ref<SetTimeController> timeController_;  // the time editor opened, until its result is taken
    TimeRow editedRow_ = kBlockOff;

    Ref<UIWindow> warningWindow_;
    Ref<UIView> warningView_;
    Ref<UILabel> warningLabel_;
};
