// DemoPilot: the pilot of the demo run. It watches the current flight as the
// application's flight events see it and keeps the time log on the tablet's
// main screen as a person would, by taps on the screen: block off at the
// first movement, take-off, landing, block on once stopped, then the time
// log's "Save time in logbook". Once airborne it may also visit the map: the
// nearby button makes the nearest aerodrome the target, and a tap on that
// aerodrome's symbol opens its card. Each screen reached is pictured into a
// folder. It reports once: the flight in the logbook, or the step that
// failed and why. Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class FlightController;
class LogsController;
class MainViewController;
class UINavigationController;
class UIPopoverController;

class DemoPilot {
public:
    enum class Step { blockOff, takeOff, nearbyAerodrome, landing, blockOn, done };
    // Called once at the end: an empty text when the flight is in the
    // logbook, else the step that failed and why.
    using Finished = std::function<void(const std::string& failure)>;

    // The screen, the flight and the logbook are borrowed. Without a
    // snapshot folder nothing is pictured.
    DemoPilot(MainViewController* screen, FlightController* flight, LogsController* logbook, std::string snapshots,
              Finished finished);
    ~DemoPilot();
    DemoPilot(const DemoPilot&) = delete;
    DemoPilot& operator=(const DemoPilot&) = delete;

    // After the take-off, the nearby button and a tap on the aerodrome it
    // made the target (off by default: it brings up the map and its sensors).
    void setVisitsMap(bool visits) noexcept { visitsMap_ = visits; }
    // Looks at the flight every `interval` seconds on the main run loop.
    void start(double interval);
    // One look at the flight: the next step when the flight calls for it.
    void check();
    Step step() const noexcept { return step_; }

private:
    // Enters the current time in a row of the time log's times through its
    // editor and pictures the log; false once failed.
    bool enterTime(long row, const char* picture);
    // The time popover's navigation, opened by its button when closed; null once failed.
    UINavigationController* openTimeLog();
    bool closeTimeLog();
    // A tap on the screen beside the popover, where the map lies.
    bool closePopover(UIPopoverController* popover, const char* what);
    // The nearby button, its question answered "go to the nearest" when a
    // target was set; the target pictured.
    bool targetNearestAerodrome();
    // A tap on the target's symbol on the map; its card pictured and closed.
    bool openTargetCard();
    // The waypoints button opens the selector on its nearby list, which lists
    // aerodromes; its Close button closes it.
    bool browseNearbyWaypoints();
    // A tap on the left (back) or right button of the navigation bar.
    bool tapNavigationBar(UINavigationController* navigation, bool right);
    // Has the time log's action sheet save the flight in the logbook, and
    // checks that it is there.
    bool saveInLogbook();
    bool flightIsInLogbook() const;
    // The time log's logbook button: the logbook's root, listing the flight
    // just flown with its totals, pictured as the run's last screen; then back.
    bool showLogbookRoot();
    bool picture(const char* name);
    void finish(const std::string& failure);
    bool fail(const std::string& why);

    MainViewController* const screen_;
    FlightController* const flight_;
    LogsController* const logbook_;
    const std::string snapshots_;
    Finished finished_;
    Step step_ = Step::blockOff;
    bool visitsMap_ = false;
    double blockOff_ = 0;  // the block-off time entered, seconds since 1970
    Ref<NSTimer> timer_;
};
