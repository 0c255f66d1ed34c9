// The waypoint screens of the running application, used as a pilot would
// (see ApplicationRunTestSupport.h): the waypoints button's selector with its
// nearby list and search, a waypoint's details shown on the map and chosen
// for the map, and a user waypoint made in the editor, listed and drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/aerodata/CustomWaypoint.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/POICoordinateController.h"
#include "app/aerodata/POIDetailsController.h"
#include "app/aerodata/POIListController.h"
#include "app/aerodata/POINameIDController.h"
#include "app/aerodata/POINearbyController.h"
#include "app/aerodata/POISearchController.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/TextFieldCell.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/map/MapCommands.h"
#include "app/shell/startup/ApplicationRunTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

namespace {

using namespace application_run;

// Where the pilot's own waypoint goes: east of the aerodrome, on screen.
constexpr double kEastMetres = 4000;

// The mean difference of the channels over a square of two pictures (0 to 255).
double difference(const TestBitmap& a, const TestBitmap& b, CGPoint at, int half)
{
    // Averages over (2 * half + 1) squared points with three channels each. With half = 8 that is
    // 17 x 17 = 289 points and 867 values. The square must lie within both pictures; a caller
    // picks a spot well inside the screen.
    double sum = 0;
    int count = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const Rgba p = a.at(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
            const Rgba q = b.at(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            count += 3;
        }
    return sum / count;
}

UINavigationController* selectedStack(UITabBarController* selector)
{
    // Null when the selected tab is not a navigation stack, so callers check before using it.
    return dynamic_cast<UINavigationController*>(selector->selectedViewController());
}

bool hasIdentifier(const NSArray* records, const std::string& identifier)
{
    // A null list counts as empty, and entries that are no dictionaries are passed over.
    for (std::size_t i = 0; records && i < records->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(records->peekObjectAtIndex(i));
        if (record && WaypointRecord::text(record, "waypoint_id") == identifier)
            return true;
    }
    return false;
}

// Puts the whole text in at once instead of key by key.
void typeText(UITextField* field, const std::string& text) { field->setText(nsString(text)); }

class WaypointSelectorWalkTest : public ::testing::Test {
protected:
    // In this style the child of EXPECT_EXIT starts the test program anew rather than going on
    // from a bare fork, which matters in a program that runs worker threads.
    WaypointSelectorWalkTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WaypointSelectorWalkTest, ThePilotFindsShowsAndChoosesAWaypointAndMakesOne)
{
    // Captures nothing: the device, the application and all state of the walk are made inside, in
    // the child process that EXPECT_EXIT starts.
    const auto scenario = [] {
        // Made before the application and so destroyed after it, which keeps the files in place
        // while the application runs.
        TemporaryDevice device;
        ApplicationRun app("waypoint-walk");
        UITabBarController* selector = POISelectorPaneController::POISelector();
        // These pointers carry the walk from one step to the next: a step finds a screen and later
        // steps use it. The steps therefore cannot be reordered or run alone.
        POIListController* results = nullptr;
        POIDetailsController* details = nullptr;
        CustomWaypoint* editor = nullptr;
        std::unique_ptr<TestBitmap> beforeUserWaypoint;
        // A degree of longitude shrinks with the cosine of the latitude, so the metres are divided
        // by the shortened degree. At 60 degrees the cosine is 0.5 and the same 4000 m take twice
        // as many degrees as at the equator.
        const double eastLongitude =
            app.aerodrome.longitude + kEastMetres / (kMetresPerDegree * std::cos(app.aerodrome.latitude * M_PI / 180));
        // The order of the tests guards the tap against a missing button. Having a presenting
        // controller is the sign that the selector is on screen, here and in the later steps.
        const auto openSelector = [&] {
            UIBarButtonItem* button = app.screen()->waypointsButton();
            if (!button || !UIDriver::tap(button->customView()) || !selector->presentingViewController())
                app.failures.push_back("the waypoints button opened no selector");
        };
        // Takes the bottom of the stack, not its top, so the list is found even when another
        // screen was pushed over it. Null when the selected tab starts with a different screen.
        const auto nearby = [&]() -> POINearbyController* {
            UINavigationController* stack = selectedStack(selector);
            return stack ? dynamic_cast<POINearbyController*>(stack->viewControllers().front().get()) : nullptr;
        };
        // A step returns true when it is done and false when it has to be looked at again, for
        // instance while a list is loading. Problems are added to app.failures and the walk goes
        // on, so one run can report several.
        return app.run({
            {"open the selector",
             [&] {
                 openSelector();
                 return true;
             }},
            {"the nearby list, nearest first in bands",
             [&] {
                 POINearbyController* list = nearby();
                 if (!list) {
                     app.failures.push_back("the selector does not open on its nearby list");
                     return true;
                 }
                 // An empty table is treated like one that is still loading.
                 if (list->isLoading() || list->listTableView()->numberOfSections() == 0)
                     return false;
                 UITableView* table = list->listTableView();
                 const std::string firstBand = table->headerTitleForSection(0);
                 // The unit after the band is left open. The space after the 9 keeps a band such
                 // as "0 - 99" from passing.
                 if (firstBand.rfind("0 - 9 ", 0) != 0)
                     app.failures.push_back("the first band reads \"" + firstBand + "\"");
                 // -1 lies below any distance, so the first row passes. The value is carried
                 // across the sections, so the bands must follow each other in order too. A row
                 // without a record counts as -1 and is reported once it follows a real distance:
                 // 1.2, 3.0, -1 fails at the third row.
                 double previous = -1;
                 for (long section = 0; section < table->numberOfSections(); ++section)
                     for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                         NSMutableDictionary* record = list->recordAt(NSIndexPath::indexPathForRow(row, section).get());
                         const double distance = record ? WaypointRecord::number(record, "current_distance") : -1;
                         if (distance < previous)
                             app.failures.push_back("the nearby list is not nearest first");
                         previous = distance;
                     }
                 NSMutableDictionary* first = list->recordAt(NSIndexPath::indexPathForRow(0, 0).get());
                 if (!first || WaypointRecord::text(first, "waypoint_id").empty())
                     app.failures.push_back("the nearest waypoint has no identifier");
                 app.picture("1-selector-nearby");
                 return true;
             }},
            {"search three letters",
             [&] {
                 selector->setSelectedIndex(1);
                 UINavigationController* stack = selectedStack(selector);
                 auto* search = stack ? dynamic_cast<POISearchController*>(stack->topViewController()) : nullptr;
                 if (!search || !search->searchBar()) {
                     app.failures.push_back("the selector has no search tab");
                     return true;
                 }
                 // Only the start of the identifier is typed, so the list may hold other waypoints
                 // besides the aerodrome. The delegate method is called directly, as the
                 // keyboard's search key would.
                 search->searchBar()->setText(nsString(app.aerodrome.identifier.substr(0, 3)));
                 search->searchBarSearchButtonClicked(search->searchBar());
                 // The results screen is on top of the stack at once, but its list may still be
                 // loading; the next step waits for that.
                 results = dynamic_cast<POIListController*>(stack->topViewController());
                 if (!results)
                     app.failures.push_back("three letters opened no results");
                 return true;
             }},
            {"the results list the aerodrome",
             [&] {
                 if (results->isLoading())
                     return false;
                 UITableView* table = results->listTableView();
                 bool listed = false;
                 for (long section = 0; section < table->numberOfSections(); ++section)
                     for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
                         NSMutableDictionary* record = results->recordAt(NSIndexPath::indexPathForRow(row, section).get());
                         listed = listed || (record && WaypointRecord::text(record, "waypoint_id") == app.aerodrome.identifier);
                         // Opening the details pushes a screen, so only the first match does it;
                         // `details` being set stops the others. The picture is taken before that,
                         // while the results are still in view.
                         if (record && WaypointRecord::text(record, "waypoint_id") == app.aerodrome.identifier && !details) {
                             app.picture("2-search-results");
                             results->showDetails(NSIndexPath::indexPathForRow(row, section).get());
                             details = dynamic_cast<POIDetailsController*>(selectedStack(selector)->topViewController());
                         }
                     }
                 if (!listed || !details)
                     app.failures.push_back("the search did not list " + app.aerodrome.identifier + " with its details");
                 return true;
             }},
            {"the details show runways and frequencies",
             [&] {
                 if (!details->runways() || details->runways()->count() == 0)
                     app.failures.push_back("the aerodrome's details show no runway");
                 app.picture("3-details");
                 // Showing the waypoint has to do two things, checked in turn: close the selector
                 // and move the map away from following the aircraft.
                 details->showOnMap(nullptr);
                 if (selector->presentingViewController())
                     app.failures.push_back("\"Show on map\" left the selector open");
                 if (!app.map()->state()->panned())
                     app.failures.push_back("\"Show on map\" did not pan the map");
                 app.picture("4-shown-on-map");
                 return true;
             }},
            {"choose the nearest waypoint for the map",
             [&] {
                 openSelector();
                 // The selector is one shared object and still stands on the search tab from the
                 // earlier steps, so the nearby tab has to be chosen again.
                 selector->setSelectedIndex(0);
                 POINearbyController* list = nearby();
                 if (!list || list->isLoading() || list->listTableView()->numberOfSections() == 0)
                     return false;
                 // Clears earlier sheets, so the one found below was raised by this choice.
                 AlertPresenter::sharedPresenter()->reset();
                 UIDriver::selectRow(list->listTableView(), 0, 0);
                 if (selector->presentingViewController())
                     app.failures.push_back("choosing a waypoint left the selector open");
                 // Both are checked because the map could hold a sheet that never reached the
                 // screen.
                 UIActionSheet* sheet = app.map()->commands().affectPointActionSheet();
                 if (!sheet || AlertPresenter::sharedPresenter()->shownActionSheets().empty())
                     app.failures.push_back("choosing a waypoint did not reach the map's assign-to sheet");
                 app.picture("5-assign-to");
                 return true;
             }},
            {"direct to it",
             [&] {
                 // Answers the assign-to sheet with its first choice, which makes the waypoint the
                 // map's target.
                 UIDriver::answerAlert(0);
                 if (!app.map()->state()->target().waypoint)
                     return false;
                 app.picture("6-direct-to");
                 return true;
             }},
            {"store a point of the map as a user waypoint",
             [&] {
                 // The reference picture for the last step, taken while the new waypoint does not
                 // exist yet.
                 beforeUserWaypoint = app.picture("7-before-user-waypoint");
                 Ref<NSMutableDictionary> point = NSMutableDictionary::dictionaryWithCapacity(4);
                 // Same latitude as the aerodrome and a larger longitude, so the point lies due
                 // east.
                 WaypointRecord::setDouble(point.get(), "waypoint_latitude", app.aerodrome.latitude);
                 WaypointRecord::setDouble(point.get(), "waypoint_longitude", eastLongitude);
                 // addWaypointToDB() takes no point; it stores the temporary one, which must be
                 // set first.
                 app.map()->commands().setTemporaryWaypoint(point);
                 app.map()->addWaypointToDB();
                 auto* stack =
                     dynamic_cast<UINavigationController*>(app.window()->rootViewController()->presentedViewController());
                 // The editor is the bottom of the presented stack while the identifier screen
                 // lies on top of it, so the two are fetched from different ends.
                 editor = stack ? dynamic_cast<CustomWaypoint*>(stack->viewControllers().front().get()) : nullptr;
                 // A new waypoint starts in its identifier and name.
                 auto* identity = stack ? dynamic_cast<POINameIDController*>(stack->topViewController()) : nullptr;
                 if (!editor || !identity) {
                     app.failures.push_back("storing a point opened no waypoint editor on its identifier");
                     return true;
                 }
                 typeText(identity->identCell()->field(), "WALK1");
                 typeText(identity->nameCell()->field(), "Walk point");
                 app.picture("8-user-waypoint-identity");
                 // Without animation the editor is on top again at once, and the next row can be
                 // selected straight away.
                 stack->popViewControllerAnimated(false);
                 // The position typed again in degrees, minutes and seconds, and an elevation.
                 UIDriver::selectRow(editor->theTableView(), 0, 3);
                 auto* coordinates = dynamic_cast<POICoordinateController*>(stack->topViewController());
                 if (!coordinates || !coordinates->latitude().degrees) {
                     app.failures.push_back("the coordinates row opened no degree fields");
                     return true;
                 }
                 // Splits the latitude the way the fields want it. 46.2625 gives 46 degrees;
                 // 0.2625 * 60 = 15.75 gives 15 minutes, and 0.75 * 60 gives 45 seconds. Rounding
                 // to a full second moves the point by some 15 m at most, too little to matter for
                 // the picture compared later.
                 const double minutes = (app.aerodrome.latitude - std::floor(app.aerodrome.latitude)) * 60;
                 typeText(coordinates->latitude().degrees.get(), std::to_string(static_cast<int>(app.aerodrome.latitude)));
                 typeText(coordinates->latitude().minutes.get(), std::to_string(static_cast<int>(minutes)));
                 typeText(coordinates->latitude().seconds.get(),
                          std::to_string(static_cast<int>(std::round((minutes - std::floor(minutes)) * 60))));
                 typeText(coordinates->elevationCell()->field(), "1200");
                 app.picture("9-user-waypoint-coordinates");
                 stack->popViewControllerAnimated(false);
                 app.picture("10-user-waypoint-editor");
                 // The right-hand button is Done. It must save and close the whole presented
                 // stack, not just the top screen.
                 editor->navigationItem()->rightBarButtonItem()->tap();
                 if (app.window()->rootViewController()->presentedViewController())
                     app.failures.push_back("Done left the editor open");
                 return true;
             }},
            {"the user waypoint is listed and drawn where it lies",
             [&] {
                 // The map learns of the new waypoint on its own time, so the step is repeated
                 // until its nearby list has it.
                 if (!hasIdentifier(app.map()->cachedNearbyWaypoints().get(), "WALK1"))
                     return false;
                 CustomWaypointsController* list = CustomWaypointsController::sharedController();
                 // The shared list is loaded again so that it includes what the editor has just
                 // stored.
                 list->loadWaypoints();
                 bool listed = false;
                 // The waypoints are grouped by country; the new one may be in any group.
                 for (const auto& [country, records] : list->waypoints())
                     listed = listed || hasIdentifier(records.get(), "WALK1");
                 if (!listed)
                     app.failures.push_back("the user waypoints do not list the new one");
                 // The map's cells draw again on their worker: looked at until they have.
                 std::unique_ptr<TestBitmap> after = app.picture("11-user-waypoint-on-map");
                 // Compares a 17 x 17 square around the new point with the picture from before. An
                 // average change above 12 of 255 means that a symbol was drawn there; below that
                 // the step returns false and takes a new picture next time.
                 return difference(*beforeUserWaypoint, *after, app.windowPointOf(app.aerodrome.latitude, eastLongitude),
                                   8) > 12;
             }},
        });
    };
    // The whole walk runs in a child process, which reports through its exit code: 0 when the
    // scenario succeeded. _Exit() ends it without running static destructors or exit handlers, so
    // nothing that happens while the process is taken down can change the result.
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
