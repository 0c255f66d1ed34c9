/*
 * Plays a pilot's part during one flight, working the real interface with taps from a repeating
 * timer. At each tick check() looks at the flight detector's flags and, once the current phase is
 * flagged, runs that phase's chain of taps: times entered in the time log, a visit to the map,
 * then the save in the logbook. Each helper returns true to let the chain go on. A failure ends
 * the run through fail() and finish(), which stop the timer and hand the reason to the callback;
 * success hands over an empty string.
 */
#include "app/shell/startup/DemoPilot.h"

#include <cmath>

#include "app/navplan/FlightController.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/GPSEventsController.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/SetTimeController.h"
#include "app/navplan/TimeController.h"
#include "app/navplan/TimeLogFieldEditor.h"
#include "app/aerodata/POINearbyController.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/map/GPSView.h"
#include "app/map/MapPopupBubble.h"
#include "app/map/MapState.h"
#include "app/shell/root/MainViewController.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSArray.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"

namespace {

using V = FlightLogValues;

// The time log's "#Times" section, whose rows are TimeController::TimeRow.
constexpr long kTimesSection = 2;

// Both blockOn and done leave the switch and share its last name, so fail() has to read the name
// before finish() moves step_ to done.
const char* nameOf(DemoPilot::Step step)
{
    switch (step) {
    case DemoPilot::Step::blockOff:
        return "block off";
    case DemoPilot::Step::takeOff:
        return "take-off";
    case DemoPilot::Step::nearbyAerodrome:
        return "nearby aerodrome";
    case DemoPilot::Step::landing:
        return "landing";
    case DemoPilot::Step::blockOn:
    case DemoPilot::Step::done:
        break;
    }
    return "block on";
}

// The screen as a person sees it: laid out, as drawing it would. Nothing
// else lays the windows out before a tap.
void layOutScreen()
{
    for (UIWindow* window : UIApplication::sharedApplication()->windows())
        window->layoutIfNeeded();
}

// A point of the window on the screen, where UIDriver::tapAt takes it.
CGPoint onScreen(const UIWindow* window, CGPoint point)
{
    // Takes off the window's scroll origin and adds its place on the screen: with a frame origin
    // of (0, 20) and a bounds origin of (0, 0), the point (10, 30) becomes (10, 50).
    return {point.x + window->frame().origin.x - window->bounds().origin.x,
            point.y + window->frame().origin.y - window->bounds().origin.y};
}

// The map view's point drawn at the place (lon, lat): the inverse of the
// map's turn and offset from its view into its drawn layers, which is affine.
CGPoint viewPointOf(GPSView* map, double longitude, double latitude)
{
    const CGPoint goal = map->pointForLon(longitude, latitude);
    // Three probes give the forward transform: o is where the view's origin lands, and the steps
    // to ex and ey are the columns (a, c) and (b, d) of its matrix.
    const CGPoint o = map->pointForTouchInOverlayLayer({0, 0});
    const CGPoint ex = map->pointForTouchInOverlayLayer({1, 0}), ey = map->pointForTouchInOverlayLayer({0, 1});
    const double a = ex.x - o.x, b = ey.x - o.x, c = ex.y - o.y, d = ey.y - o.y;
    const double det = a * d - b * c, dx = goal.x - o.x, dy = goal.y - o.y;
    // Cramer's rule for the 2 by 2 system. With o (100, 50), ex (102, 50), ey (100, 52) and goal
    // (120, 70), a and d are 2, b and c 0, det 4, dx and dy 20, which gives (10, 10).
    return {(d * dx - b * dy) / det, (a * dy - c * dx) / det};
}

// A null record, an absent key or a value that is not a number gives NAN, which equals nothing, so
// a test such as "!= 1" treats it as a mismatch.
double numberIn(const NSDictionary* record, const char* key)
{
    auto* number = record ? dynamic_cast<NSNumber*>(record->objectForKey(NSString::stringWithUTF8String(key).get()).get())
                          : nullptr;
    return number ? number->doubleValue() : NAN;
}

// Null while another screen, such as the time editor or the logbook, is on top of the stack.
TimeController* timeLogOf(UINavigationController* navigation)
{
    return dynamic_cast<TimeController*>(navigation->topViewController());
}

}  // namespace

// Nothing runs until start(). An empty snapshots path turns the pictures off, and an empty
// finished callback is allowed.
DemoPilot::DemoPilot(MainViewController* screen, FlightController* flight, LogsController* logbook,
                     std::string snapshots, Finished finished)
    : screen_(screen), flight_(flight), logbook_(logbook), snapshots_(std::move(snapshots)),
      finished_(std::move(finished))
{
}

DemoPilot::~DemoPilot()
{
    // The timer's block holds a bare this, so it must not fire once the pilot is gone.
    if (timer_)
        timer_->invalidate();
}

void DemoPilot::start(double interval)
{
    // A second start replaces the timer but leaves step_ alone, so the run goes on from the phase
    // it had reached.
    if (timer_)
        timer_->invalidate();
    // The pilot flies with the terrain profile under the map when the
    // settings ask for it ("elevationGraph"): the map places it as its option
    // switch does.
    if (GPSView* map = GPSView::sharedViewIfMade())
        map->showElevationWindow();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [this](NSTimer*) { check(); });
}

// One look per tick, moving on by one step at most. The flag comes first in each chain, so the
// interface stays untouched until the phase is reached. When a helper fails, it has already set
// step_ to done, and the short-circuit keeps the assignment after the chain from overwriting that.
void DemoPilot::check()
{
    // The detector's flags latch, so a look that comes late still sees each
    // phase; a landing implies the take-off before it.
    const GPSEventsController& events = *flight_->eventsController();
    switch (step_) {
    case Step::blockOff:
        if (events.startMovingNotified() && enterTime(TimeController::kBlockOff, "1-block-off") && closeTimeLog()) {
            // Kept as the flight's identity: both logbook checks find the record by this time.
            blockOff_ = flight_->timeController()->blockOffDate()->timeIntervalSince1970();
            step_ = Step::takeOff;
        }
        break;
    case Step::takeOff:
        // If both flags are already up, the take-off is entered at this tick and the landing at a
        // later one.
        if ((events.didReach40KtsNotified() || events.didSlowDownBelow30KtsNotified()) &&
            enterTime(TimeController::kTakeOff, "2-take-off") && closeTimeLog())
            step_ = visitsMap_ ? Step::nearbyAerodrome : Step::landing;
        break;
    case Step::nearbyAerodrome:
        if (targetNearestAerodrome() && openTargetCard() && browseNearbyWaypoints())
            step_ = Step::landing;
        break;
    case Step::landing:
        if (events.didSlowDownBelow30KtsNotified() && enterTime(TimeController::kLanding, "3-landing") &&
            closeTimeLog())
            step_ = Step::blockOn;
        break;
    case Step::blockOn:
        // The time log stays open from enterTime() to closeTimeLog(), as saving and showing the
        // logbook both work inside its popover. The save has to come before showLogbookRoot(),
        // which expects the flight in the list.
        if (events.didStopNotified() && enterTime(TimeController::kBlockOn, "4-block-on") && saveInLogbook() &&
            picture("5-logbook") && showLogbookRoot() && closeTimeLog())
            finish("");
        break;
    case Step::done:
        break;
    }
}

// Fills one row by hand: opens the log, selects the row, lets the editor take the current time and
// goes back. The result of each tap is checked at once, so the screens have to change within the
// tap itself. The picture shows the log with its new time and the popover still open.
bool DemoPilot::enterTime(long row, const char* name)
{
    UINavigationController* navigation = openTimeLog();
    if (!navigation)
        return false;
    TimeController* timeLog = timeLogOf(navigation);
    UITableView* table = timeLog->timesTableview();
    if (!table || !table->window())
        return fail("the time log's table is not on screen");
    UIDriver::selectRow(table, kTimesSection, row);
    auto* editor = dynamic_cast<SetTimeController*>(navigation->topViewController());
    if (!editor)
        return fail("the time row did not open the time editor");
    // "Set as current date & time", then back to the log, which takes the editor's time.
    UIDriver::selectRow(editor->actionView(), 0, 0);
    // The same log object must be on top again, not merely some time log.
    if (!tapNavigationBar(navigation, false) || navigation->topViewController() != timeLog)
        return fail("the time editor's back button did not lead back to the time log");
    if (!timeLog->dateOfRow(static_cast<TimeController::TimeRow>(row)))
        return fail("the time log shows no time after the editor");
    return picture(name);
}

// Uses a popover that is already open as it stands, so it can be called again within one chain. On
// null the failure has been reported, and callers just return false: a second fail() would call
// finished_ twice.
UINavigationController* DemoPilot::openTimeLog()
{
    UIPopoverController* popover = screen_->timePopOver();
    if (!popover || !popover->isPopoverVisible()) {
        UIBarButtonItem* button = screen_->timeButton();
        layOutScreen();
        if (!button || !UIDriver::tap(button->customView())) {
            fail("the time button is not on screen or is covered");
            return nullptr;
        }
        // Read again, as the popover may not have existed before the tap.
        popover = screen_->timePopOver();
    }
    if (!popover || !popover->isPopoverVisible()) {
        fail("the time button opened no popover");
        return nullptr;
    }
    auto* navigation = dynamic_cast<UINavigationController*>(popover->contentViewController());
    if (!navigation || !timeLogOf(navigation)) {
        fail("the time popover does not show the time log");
        return nullptr;
    }
    return navigation;
}

bool DemoPilot::closeTimeLog() { return closePopover(screen_->timePopOver(), "time popover"); }

// Closes a popover as a person does, by tapping beside it. The proof is that the popover is no
// longer visible, not which view took the tap.
bool DemoPilot::closePopover(UIPopoverController* popover, const char* what)
{
    layOutScreen();
    UIWindow* window = screen_->view()->window();
    if (!popover || !window)
        return fail(std::string("the ") + what + " is gone before it was closed");
    const CGRect frame = popover->popoverFrame();
    const CGRect bounds = window->bounds();
    // Ten points in from the bottom left corner, or from the bottom right if the popover covers
    // that: in a window of 768 by 1024, (10, 1014) or else (758, 1014).
    CGPoint point = {bounds.origin.x + 10, CGRectGetMaxY(bounds) - 10};
    if (CGRectContainsPoint(frame, point))
        point.x = CGRectGetMaxX(bounds) - 10;
    UIDriver::tapAt(onScreen(window, point));
    if (popover->isPopoverVisible())
        return fail(std::string("a tap beside the ") + what + " did not close it");
    return true;
}

// Leaves the nearest aerodrome set as the map's target, which openTargetCard() then looks up.
// Pictures 6 to 8 belong to this map visit, so they are written before "3-landing".
bool DemoPilot::targetNearestAerodrome()
{
    layOutScreen();
    UIBarButtonItem* button = screen_->nearbyButton();
    if (!button || !UIDriver::tap(button->customView()))
        return fail("the nearby button is not on screen or is covered");
    GPSView* map = GPSView::sharedView();
    // With a target already set the map asks first; its last button goes to
    // the nearest. Held: the answer makes the map let go of its question.
    if (const Ref<UIAlertView> question(map->replaceAlert()); question && question->isVisible())
        question->tapButtonAtIndex(question->numberOfButtons() - 1);
    const NSDictionary* target = map->state()->target().waypoint.get();
    if (!target)
        return fail("the nearby button set no target");
    // A target without a numeric type is refused here too, since numberIn() then gives NAN.
    if (numberIn(target, "waypoint_type") != 1)
        return fail("the nearby button's target is not an aerodrome");
    return picture("6-nearby-target");
}

// Works out where the map draws the target and taps there, so it also tests that the symbol can be
// reached by hand. It needs the target left by targetNearestAerodrome().
bool DemoPilot::openTargetCard()
{
    layOutScreen();
    GPSView* map = GPSView::sharedView();
    const NSDictionary* target = map->state()->target().waypoint.get();
    UIWindow* window = map->window();
    if (!target || !window)
        return fail("the map or its target is gone");
    const CGPoint symbol = viewPointOf(map, numberIn(target, "waypoint_longitude"), numberIn(target, "waypoint_latitude"));
    if (!CGRectContainsPoint(map->bounds(), symbol))
        return fail("the target's symbol is off the map");
    // tapAt gives the view that took the tap; any view other than the map means the symbol was
    // covered.
    if (UIDriver::tapAt(onScreen(window, map->convertPointToView(symbol, window))) != map)
        return fail("something covers the target's symbol on the map");
    // Several waypoints under the finger bring up a list in place of the card, so this case gets
    // its own message.
    if (MapPopupBubble* bubble = map->waypointsPopOver(); bubble && bubble->isShown())
        return fail("the tap on the target's symbol listed several results");
    UIPopoverController* card = map->waypointPopOver();
    if (!card || !card->isPopoverVisible())
        return fail("the tap on the target's symbol opened no card");
    // The picture comes first, while the card is still open.
    return picture("7-aerodrome-card") && closePopover(card, "aerodrome card");
}

bool DemoPilot::browseNearbyWaypoints()
{
    layOutScreen();
    UIBarButtonItem* button = screen_->waypointsButton();
    if (!button || !UIDriver::tap(button->customView()))
        return fail("the waypoints button is not on screen or is covered");
    UITabBarController* selector = POISelectorPaneController::POISelector();
    // A presenting controller is the sign that the selector is on screen; the check after Close
    // relies on its absence in the same way.
    if (!selector->presentingViewController())
        return fail("the waypoints button opened no selector");
    // The selected tab must be a navigation stack with the nearby list on top, so a selector that
    // opens on another tab fails here.
    auto* stack = dynamic_cast<UINavigationController*>(selector->selectedViewController());
    auto* nearby = stack ? dynamic_cast<POINearbyController*>(stack->topViewController()) : nullptr;
    if (!nearby || !nearby->listTableView())
        return fail("the selector does not open on its nearby list");
    if (nearby->listTableView()->numberOfSections() == 0)
        return fail("the selector's nearby list is empty in flight");
    if (!picture("8-selector-nearby"))
        return false;
    if (!tapNavigationBar(stack, true) || selector->presentingViewController())
        return fail("the selector's Close button did not close it");
    return true;
}

// Reports nothing itself: false means the bar is in no window or something else took the tap, and
// the caller words the failure. True shows only that the bar was hit, so callers also check the
// screen that follows.
bool DemoPilot::tapNavigationBar(UINavigationController* navigation, bool right)
{
    layOutScreen();
    UINavigationBar* bar = navigation->navigationBar();
    UIWindow* window = bar ? bar->window() : nullptr;
    if (!window)
        return false;
    // The bar's left third holds the back button, its right third the right button.
    const CGRect bounds = bar->bounds();
    // The middle of the outer third: on a bar 320 wide, x is about 53 for the left button and 267
    // for the right.
    const CGPoint inBar = {bounds.origin.x + bounds.size.width * (right ? 5.0 : 1.0) / 6, CGRectGetMidY(bounds)};
    return UIDriver::tapAt(onScreen(window, bar->convertPointToView(inBar, window))) == bar;
}

// Saves through the time log's action sheet, then looks in the logbook itself, since a tapped
// button alone does not prove that the flight was stored.
bool DemoPilot::saveInLogbook()
{
    UINavigationController* navigation = openTimeLog();
    if (!navigation)
        return false;
    TimeController* timeLog = timeLogOf(navigation);
    // A question on screen is modal: nothing under it is to be touched.
    for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
        if (alert->isVisible())
            return fail("the alert \"" + (alert->title() ? alert->title()->text() : std::string()) +
                        "\" is in the way");
    if (!tapNavigationBar(navigation, true))
        return fail("the time log's action button is covered");
    UIActionSheet* sheet = nullptr;
    for (const Ref<UIActionSheet>& shown : AlertPresenter::sharedPresenter()->shownActionSheets()) {
        if (!shown->isVisible())
            continue;
        // Exactly one visible sheet is accepted, and it must answer to this time log; otherwise
        // the tap below could press a button of some other question.
        if (sheet || shown->delegate() != static_cast<UIActionSheetDelegate*>(timeLog))
            return fail("another action sheet is in the way");
        sheet = shown.get();
    }
    if (!sheet)
        return fail("the time log's action button showed no action sheet");
    // The button is found by its localized title, so neither the language nor the order of the
    // buttons matters. If no title matches, index ends at numberOfButtons().
    const std::string save = TimeLogFieldEditor::localized("Save time in logbook")->text();
    long index = 0;
    while (index < sheet->numberOfButtons() && sheet->buttonTitleAtIndex(index)->text() != save)
        ++index;
    if (index == sheet->numberOfButtons())
        return fail("the action sheet offers no \"" + save + "\"");
    sheet->tapButtonAtIndex(index);
    if (!flightIsInLogbook())
        return fail("the flight is not in the logbook after \"" + save + "\"");
    return true;
}

// The left button of the time log leads to the logbook; once there, the left button leads back.
bool DemoPilot::showLogbookRoot()
{
    UINavigationController* navigation = openTimeLog();
    if (!navigation)
        return false;
    if (!tapNavigationBar(navigation, false))
        return fail("the time log's logbook button is covered");
    auto* root = dynamic_cast<LogsController*>(navigation->topViewController());
    if (!root)
        return fail("the logbook button showed no logbook");
    const NSArray* flights = root->content().flightsThisMonth();
    bool listed = false;
    for (std::size_t i = 0; flights && i < flights->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(flights->peekObjectAtIndex(i));
        const auto* times = dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
        // Same match as in flightIsInLogbook(), here against the list that the root screen shows.
        listed = listed || std::fabs(V::doubleIn(times, "blockOffDate") - blockOff_) < 1e-3;
    }
    if (!listed)
        return fail("the logbook's root does not list the flight just flown");
    if (!picture("9-logbook-root"))
        return false;
    // Ends on the time log again, because openTimeLog() rejects an open popover showing anything
    // else.
    if (!tapNavigationBar(navigation, false) || !timeLogOf(navigation))
        return fail("the logbook's back button did not return to the time log");
    return true;
}

// Searches allFlights() for the block-off time noted in check(). A stored time off by 0.000001 s
// still matches, while a flight one second apart does not.
bool DemoPilot::flightIsInLogbook() const
{
    const Ref<NSArray> flights = logbook_->allFlights();
    for (std::size_t i = 0; flights && i < flights->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get());
        // The reference keeps the times alive while the block-off date is read from them.
        const Ref<NSObject> times = V::objectIn(record, "times");
        // The logbook keeps a time to about a microsecond.
        if (std::fabs(V::doubleIn(dynamic_cast<const NSDictionary*>(times.get()), "blockOffDate") - blockOff_) < 1e-3)
            return true;
    }
    return false;
}

// With no folder given it returns true, so the chains go on without pictures. Otherwise
// "1-block-off" is written as pilot-1-block-off.png, and a failed write ends the run.
bool DemoPilot::picture(const char* name)
{
    if (snapshots_.empty())
        return true;
    const std::string path = snapshots_ + "/pilot-" + name + ".png";
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window || !UIViewSnapshot::writePNG(window, path))
        return fail("cannot write the picture " + path);
    return true;
}

// The one way out, for success and failure alike. The step and the timer are settled before the
// callback runs, so no later tick can act or report again.
void DemoPilot::finish(const std::string& failure)
{
    step_ = Step::done;
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    if (finished_)
        finished_(failure);
}

// Always false, so a helper can fail and return in one statement. The text is put together before
// finish() changes step_, for example: step "landing": the time log's table is not on screen.
bool DemoPilot::fail(const std::string& why)
{
    finish(std::string("step \"") + nameOf(step_) + "\": " + why);
    return false;
}
