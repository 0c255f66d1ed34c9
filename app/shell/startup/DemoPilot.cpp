#include "app/shell/startup/DemoPilot.h"

#include <cmath>

#include "app/navplan/FlightController.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/GPSEventsController.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/SetTimeController.h"
#include "app/navplan/TimeController.h"
#include "app/navplan/TimeLogFieldEditor.h"
#include "app/shell/root/MainViewController.h"
#include "platform/foundation/NSArray.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"

namespace {

using V = FlightLogValues;

// The time log's "#Times" section, whose rows are TimeController::TimeRow.
constexpr long kTimesSection = 2;

const char* nameOf(DemoPilot::Step step)
{
    switch (step) {
    case DemoPilot::Step::blockOff:
        return "block off";
    case DemoPilot::Step::takeOff:
        return "take-off";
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
    return {point.x + window->frame().origin.x - window->bounds().origin.x,
            point.y + window->frame().origin.y - window->bounds().origin.y};
}

TimeController* timeLogOf(UINavigationController* navigation)
{
    return dynamic_cast<TimeController*>(navigation->topViewController());
}

}  // namespace

DemoPilot::DemoPilot(MainViewController* screen, FlightController* flight, LogsController* logbook,
                     std::string snapshots, Finished finished)
    : screen_(screen), flight_(flight), logbook_(logbook), snapshots_(std::move(snapshots)),
      finished_(std::move(finished))
{
}

DemoPilot::~DemoPilot()
{
    if (timer_)
        timer_->invalidate();
}

void DemoPilot::start(double interval)
{
    if (timer_)
        timer_->invalidate();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [this](NSTimer*) { check(); });
}

void DemoPilot::check()
{
    // The detector's flags latch, so a look that comes late still sees each
    // phase; a landing implies the take-off before it.
    const GPSEventsController& events = *flight_->eventsController();
    switch (step_) {
    case Step::blockOff:
        if (events.startMovingNotified() && enterTime(TimeController::kBlockOff, "1-block-off") && closeTimeLog()) {
            blockOff_ = flight_->timeController()->blockOffDate()->timeIntervalSince1970();
            step_ = Step::takeOff;
        }
        break;
    case Step::takeOff:
        if ((events.didReach40KtsNotified() || events.didSlowDownBelow30KtsNotified()) &&
            enterTime(TimeController::kTakeOff, "2-take-off") && closeTimeLog())
            step_ = Step::landing;
        break;
    case Step::landing:
        if (events.didSlowDownBelow30KtsNotified() && enterTime(TimeController::kLanding, "3-landing") &&
            closeTimeLog())
            step_ = Step::blockOn;
        break;
    case Step::blockOn:
        if (events.didStopNotified() && enterTime(TimeController::kBlockOn, "4-block-on") && saveInLogbook() &&
            picture("5-logbook") && closeTimeLog())
            finish("");
        break;
    case Step::done:
        break;
    }
}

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
    if (!tapNavigationBar(navigation, false) || navigation->topViewController() != timeLog)
        return fail("the time editor's back button did not lead back to the time log");
    if (!timeLog->dateOfRow(static_cast<TimeController::TimeRow>(row)))
        return fail("the time log shows no time after the editor");
    return picture(name);
}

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

bool DemoPilot::closeTimeLog()
{
    layOutScreen();
    UIPopoverController* popover = screen_->timePopOver();
    UIWindow* window = screen_->view()->window();
    if (!popover || !window)
        return fail("the time popover is gone before it was closed");
    // A tap on the screen beside the popover, where the map lies.
    const CGRect frame = popover->popoverFrame();
    const CGRect bounds = window->bounds();
    CGPoint point = {bounds.origin.x + 10, CGRectGetMaxY(bounds) - 10};
    if (CGRectContainsPoint(frame, point))
        point.x = CGRectGetMaxX(bounds) - 10;
    UIDriver::tapAt(onScreen(window, point));
    if (popover->isPopoverVisible())
        return fail("a tap beside the time popover did not close it");
    return true;
}

bool DemoPilot::tapNavigationBar(UINavigationController* navigation, bool right)
{
    layOutScreen();
    UINavigationBar* bar = navigation->navigationBar();
    UIWindow* window = bar ? bar->window() : nullptr;
    if (!window)
        return false;
    // The bar's left third holds the back button, its right third the right button.
    const CGRect bounds = bar->bounds();
    const CGPoint inBar = {bounds.origin.x + bounds.size.width * (right ? 5.0 : 1.0) / 6, CGRectGetMidY(bounds)};
    return UIDriver::tapAt(onScreen(window, bar->convertPointToView(inBar, window))) == bar;
}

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
        if (sheet || shown->delegate() != static_cast<UIActionSheetDelegate*>(timeLog))
            return fail("another action sheet is in the way");
        sheet = shown.get();
    }
    if (!sheet)
        return fail("the time log's action button showed no action sheet");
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

bool DemoPilot::flightIsInLogbook() const
{
    const Ref<NSArray> flights = logbook_->allFlights();
    for (std::size_t i = 0; flights && i < flights->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(flights->objectAtIndex(i).get());
        const Ref<NSObject> times = V::objectIn(record, "times");
        // The logbook keeps a time to about a microsecond.
        if (std::fabs(V::doubleIn(dynamic_cast<const NSDictionary*>(times.get()), "blockOffDate") - blockOff_) < 1e-3)
            return true;
    }
    return false;
}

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

void DemoPilot::finish(const std::string& failure)
{
    step_ = Step::done;
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    if (finished_)
        finished_(failure);
}

bool DemoPilot::fail(const std::string& why)
{
    finish(std::string("step \"") + nameOf(step_) + "\": " + why);
    return false;
}
