// The moving map of the running application, used as a pilot would: the
// application runs as the program runs it (tablet, the built-in waypoints, a
// fix beside the aerodrome nearest the demo region), in a process of its own
// so that nothing it starts outlives the test, and a person's taps and
// touches reach it through the UI driver. What the screen shows is read back
// from its pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/map/GPSView.h"
#include "app/map/MapCommands.h"
#include "app/map/MapPopupBubble.h"
#include "app/map/MapState.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/ApplicationRunTestSupport.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/CLLocation.h"
#include "platform/location/LocationSource.h"
#include "platform/location/LocationTrack.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationMain.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace {

using namespace application_run;

// Degrees and decimal minutes as a briefing writes them ("43:39.19N").
std::string briefingAngle(double degrees, bool longitude)
{
    const double whole = std::floor(std::fabs(degrees));
    char text[32];
    std::snprintf(text, sizeof text, longitude ? "%03d:%05.2f%c" : "%02d:%05.2f%c", static_cast<int>(whole),
                  (std::fabs(degrees) - whole) * 60, degrees < 0 ? (longitude ? 'W' : 'S') : (longitude ? 'E' : 'N'));
    return text;
}

// A NOTAM of a saved briefing at the place, valid from long ago on, on the aerodrome's list.
bool storeNotamAt(const Place& aerodrome, double latitude, double longitude)
{
    BaseAutoreleasePool pool;
    const std::string answer =
        "{\"aerodromes\":[{\"ICAOCode\":\"" + aerodrome.identifier +
        "\",\"messages\":[{\"type\":\"NOTAM\",\"longID\":\"A0059/26\",\"latitude\":\"" +
        briefingAngle(latitude, false) + "\",\"longitude\":\"" + briefingAngle(longitude, true) +
        "\",\"itemD\":[\"01-Jan-2020 00:00 UTC to PERM\"],\"itemE\":\"CRANE ERECTED\",\"radius\":1}]}]}";
    auto* parsed = dynamic_cast<BaseDictionary*>(parseJson(baseString(answer)));
    return parsed && NotamsDatabase::sharedInstance()->storeBriefing(baseString("map-interaction.plbr"), parsed);
}

// "TARGET_WAYPOINT_SET" as the audio cues hear it, in the base library's centre.
class TargetListener : public BaseObject {
public:
    TargetListener()
    {
        name_ = BaseString::stringWithCString(MapCommands::kTargetWaypointSetNotification);
        BaseObject::retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~TargetListener() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        BaseObject::release(name_);
    }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        const auto* waypoint = dynamic_cast<const BaseDictionary*>(data);
        targets.push_back(waypoint ? textOf(BaseDictionary::stringForCStringKey(waypoint, "waypoint_id", nullptr))
                                   : std::string("none"));
        return nullptr;
    }
    std::vector<std::string> targets;

private:
    BaseString* name_;
};

// How far two squares of pictures differ: the mean of the channels' differences (0 to 255).
double difference(const TestBitmap& a, CGPoint atA, const TestBitmap& b, CGPoint atB, int half)
{
    double sum = 0;
    int count = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const Rgba p = a.at(static_cast<int>(atA.x) + dx, static_cast<int>(atA.y) + dy);
            const Rgba q = b.at(static_cast<int>(atB.x) + dx, static_cast<int>(atB.y) + dy);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            count += 3;
        }
    return sum / count;
}

// The aircraft symbol (black) as found in a square around a point: where
// its ink is centred and how much there is. The map's ground, symbols and
// labels are lighter.
struct Ink {
    CGPoint centre {};
    int pixels = 0;
};
Ink blackInk(const TestBitmap& picture, CGPoint around, int half)
{
    Ink ink;
    double x = 0, y = 0;
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx) {
            const int px = static_cast<int>(around.x) + dx, py = static_cast<int>(around.y) + dy;
            const Rgba p = picture.at(px, py);
            if (p.r < 60 && p.g < 60 && p.b < 60) {
                x += px;
                y += py;
                ++ink.pixels;
            }
        }
    if (ink.pixels)
        ink.centre = {x / ink.pixels, y / ink.pixels};
    return ink;
}

// Whether the aircraft symbol of the first picture is drawn in the second,
// moved by `by`: as much of its ink, centred where it was moved to.
bool aircraftMoved(const Ink& first, const TestBitmap& second, CGPoint from, CGPoint by)
{
    const CGPoint to {from.x + by.x, from.y + by.y};
    const Ink ink = blackInk(second, to, 45);
    return ink.pixels > first.pixels * 8 / 10 && ink.pixels < first.pixels * 12 / 10 &&
           std::hypot(ink.centre.x - (first.centre.x + by.x), ink.centre.y - (first.centre.y + by.y)) < 8;
}


// Each test runs the application in a process of its own.
class MapInteractionTest : public ::testing::Test {
protected:
    MapInteractionTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MapInteractionTest, TheNearbyButtonTargetsTheNearestAerodromeAndTellsTheAudioCues)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("map-interaction");
        TargetListener listener;
        const bool done = app.run({
            {"press the nearby button",
             [&] {
                 UIBarButtonItem* button = app.screen()->nearbyButton();
                 if (!button || !UIDriver::tap(button->customView())) {
                     app.failures.push_back("the nearby button is not on screen or is covered");
                     return true;
                 }
                 const NSDictionary* target = app.map()->state()->target().waypoint.get();
                 auto* identifier = target ? dynamic_cast<NSString*>(target->objectForKey(nsString("waypoint_id").get()).get())
                                           : nullptr;
                 if (!identifier || identifier->text() != app.aerodrome.identifier)
                     app.failures.push_back("the target is " + (identifier ? identifier->text() : std::string("none")) +
                                            ", not the nearest aerodrome " + app.aerodrome.identifier);
                 return true;
             }},
            {"the audio cues hear of it",
             [&] {
                 // Delivered by the base library's event loop.
                 if (listener.targets.empty() || listener.targets.back() != app.aerodrome.identifier)
                     return false;
                 app.picture("nearby-target");
                 return true;
             }},
        });
        return done;
    };
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(MapInteractionTest, ATapWhereANotamAndAWaypointMeetListsBothInTheBubble)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("map-interaction");
        return app.run({
            {"a NOTAM on the aerodrome",
             [&] {
                 if (!storeNotamAt(app.aerodrome, app.aerodrome.latitude, app.aerodrome.longitude))
                     app.failures.push_back("the NOTAM was not stored");
                 return true;
             }},
            {"tap the aerodrome",
             [&] {
                 const CGPoint symbol = app.windowPointOf(app.aerodrome.latitude, app.aerodrome.longitude);
                 if (UIDriver::tapAt(symbol) != app.map()) {
                     app.failures.push_back("something covers the aerodrome on the map");
                     return true;
                 }
                 MapPopupBubble* bubble = app.map()->waypointsPopOver();
                 if (!bubble || !bubble->isShown()) {
                     app.failures.push_back("no bubble listed the results");
                     return true;
                 }
                 // The aerodrome first, the NOTAMs after every waypoint.
                 NSArray* results = bubble->model();
                 auto* first = results && results->count() == 2
                                   ? dynamic_cast<NSDictionary*>(results->objectAtIndex(0).get())
                                   : nullptr;
                 auto* identifier =
                     first ? dynamic_cast<NSString*>(first->objectForKey(nsString("waypoint_id").get()).get()) : nullptr;
                 if (!identifier || identifier->text() != app.aerodrome.identifier ||
                     bubble->list()->numberOfRowsInSection(0) != 2)
                     app.failures.push_back("the bubble does not list the aerodrome and then the NOTAM");
                 if (UIPopoverController* card = app.map()->waypointPopOver(); card && card->isPopoverVisible())
                     app.failures.push_back("a card opened instead of the bubble");
                 app.picture("notam-and-aerodrome-bubble");
                 return true;
             }},
        });
    };
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(MapInteractionTest, APinchAPanAndADoubleTapMoveTheMapAndBringItBack)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("map-interaction");
        std::unique_ptr<TestBitmap> before;
        Ink symbol;
        CGPoint aircraft {}, button {};
        double scale = 0;
        const CGPoint pan {-180, 140};
        const auto buttonCentre = [&] {
            UIButton* mode = app.map()->commands().mapModeButton();
            const CGRect frame = mode->convertRectToView(mode->bounds(), app.window());
            return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
        };
        // Two fingers on the map, apart by `from`, then by `to`, about a point below the aircraft.
        const auto pinch = [&](double from, double to) {
            GPSView* map = app.map();
            const CGPoint c = app.mapPoint({aircraft.x, aircraft.y + 150});
            UITouchSet touches = UIDriver::touchDown(map, {{c.x - from / 2, c.y}, {c.x + from / 2, c.y}});
            for (int step = 1; step <= 4; ++step) {
                const double apart = from + (to - from) * step / 4;
                UIDriver::touchMove(touches, map, {{c.x - apart / 2, c.y}, {c.x + apart / 2, c.y}});
            }
            UIDriver::touchUp(touches);
        };
        return app.run({
            {"the map as it starts",
             [&] {
                 aircraft = app.windowPointOfAircraft();
                 button = buttonCentre();
                 scale = app.map()->state()->scale();
                 before = app.picture("gestures-0-start");
                 symbol = blackInk(*before, aircraft, 45);
                 if (symbol.pixels < 300)
                     app.failures.push_back("no aircraft symbol where the aircraft is");
                 if (difference(*before, button, *before, {button.x, button.y + 60}, 15) < 20)
                     app.failures.push_back("the map-mode button shows no picture");
                 return true;
             }},
            {"pinch out and back in",
             [&] {
                 pinch(100, 250);
                 const double zoomed = app.map()->state()->scale();
                 if (!(zoomed > scale * 1.5))
                     app.failures.push_back("the pinch did not zoom in");
                 std::unique_ptr<TestBitmap> pinched = app.picture("gestures-1-pinched");
                 if (!aircraftMoved(symbol, *pinched, aircraft, {0, 0}))
                     app.failures.push_back("the aircraft left its place while zooming");
                 pinch(250, 100);
                 if (std::fabs(app.map()->state()->scale() - scale) > scale * 0.01)
                     app.failures.push_back("the pinch back did not bring the scale back");
                 return true;
             }},
            {"pan",
             [&] {
                 GPSView* map = app.map();
                 const CGPoint from = app.mapPoint({aircraft.x + 40, aircraft.y + 160});
                 if (!UIDriver::drag(map, from, {from.x + pan.x, from.y + pan.y}, 8))
                     app.failures.push_back("the map took no drag");
                 if (!map->state()->panned())
                     app.failures.push_back("the drag did not pan the map");
                 std::unique_ptr<TestBitmap> panned = app.picture("gestures-2-panned");
                 if (!aircraftMoved(symbol, *panned, aircraft, pan))
                     app.failures.push_back("the aircraft did not move with the map");
                 if (blackInk(*panned, aircraft, 45).pixels > symbol.pixels / 5)
                     app.failures.push_back("the aircraft is still drawn where it was");
                 if (difference(*before, button, *panned, button, 15) < 8)
                     app.failures.push_back("the map-mode button does not show the moved map");
                 return true;
             }},
            {"double tap",
             [&] {
                 GPSView* map = app.map();
                 const CGPoint at = app.mapPoint({aircraft.x + 40, aircraft.y + 160});
                 UIDriver::touchUp(UIDriver::touchDown(map, {at}, 1));
                 UIDriver::touchUp(UIDriver::touchDown(map, {at}, 2));
                 if (map->state()->panned())
                     app.failures.push_back("the double tap left the map moved");
                 std::unique_ptr<TestBitmap> back = app.picture("gestures-3-back");
                 if (!aircraftMoved(symbol, *back, aircraft, {0, 0}))
                     app.failures.push_back("the aircraft is not back where it was");
                 if (difference(*before, button, *back, button, 15) > 4)
                     app.failures.push_back("the map-mode button does not show the map's mode again");
                 return true;
             }},
        });
    };
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(MapInteractionTest, HidingAirportsOnTheMapButtonsOptionScreensTakesTheAerodromeOffTheMap)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("map-interaction");
        std::unique_ptr<TestBitmap> before;
        CGPoint symbol {};
        UINavigationController* options = nullptr;
        return app.run({
            {"the aerodrome drawn",
             [&] {
                 symbol = app.windowPointOf(app.aerodrome.latitude, app.aerodrome.longitude);
                 before = app.picture("options-0-aerodrome-shown");
                 return true;
             }},
            {"open the waypoint options",
             [&] {
                 UIBarButtonItem* button = app.screen()->mapButton();
                 if (!button || !UIDriver::tap(button->customView())) {
                     app.failures.push_back("the map button is not on screen or is covered");
                     return true;
                 }
                 UIPopoverController* popover = app.screen()->mapOptionsPopOver();
                 options = popover ? dynamic_cast<UINavigationController*>(popover->contentViewController()) : nullptr;
                 auto* root = options ? dynamic_cast<UITableViewController*>(options->topViewController()) : nullptr;
                 if (!root) {
                     app.failures.push_back("the map button opened no option screens");
                     return true;
                 }
                 app.picture("options-1-root");
                 UIDriver::selectRow(root->tableView(), 1, 0);
                 if (options->topViewController() == root)
                     app.failures.push_back("the waypoint options did not open");
                 return true;
             }},
            {"untick airports and close",
             [&] {
                 auto* types = dynamic_cast<UITableViewController*>(options->topViewController());
                 UIDriver::selectRow(types->tableView(), 1, 0);  // airports, the first of the displayed types
                 app.picture("options-2-airports-unticked");
                 app.screen()->dismissAllPopovers();
                 return true;
             }},
            {"the aerodrome is gone",
             [&] {
                 // The map's cells draw again on their worker: looked at until they have.
                 std::unique_ptr<TestBitmap> after = app.picture("options-3-aerodrome-hidden");
                 return difference(*before, symbol, *after, symbol, 8) > 12;
             }},
            {"a tap there finds no aerodrome",
             [&] {
                 UIDriver::tapAt(symbol);
                 if (UIPopoverController* card = app.map()->waypointPopOver(); card && card->isPopoverVisible())
                     app.failures.push_back("the hidden aerodrome still opens its card");
                 return true;
             }},
        });
    };
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
