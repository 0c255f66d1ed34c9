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

#include "app/aircraft/Aircraft.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/GPSView.h"
#include "app/map/MapCommands.h"
#include "app/map/MapPopupBubble.h"
#include "app/map/MapOptionsController.h"
#include "app/map/MapState.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/startup/ApplicationRunTestSupport.h"
#include "app/shell/startup/PelindorEnvironment.h"
#include "app/shell/startup/VarnelAppDelegate.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "pelindor/profile/ElevationAirspacesSampler.h"
#include "pelindor/profile/ElevationComposer.h"
#include "pelindor/profile/ElevationLeg.h"
#include "pelindor/terrain/ElevationSampler.h"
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
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"
#include "tools/aircraft_demo/DemoAircraftWriter.h"
#include "tools/airspaces/SyntheticAirspaces.h"
#include "tools/terrain_package/PackageWriter.h"
#include "tools/terrain_package/Surfaces.h"

namespace {

using namespace application_run;

// Degrees and decimal minutes as a briefing writes them ("43:39.19N").
std::string briefingAngle(double degrees, bool longitude)
{
    // The angle is split from its absolute value, so floor cannot move a negative one to the next
    // whole degree, and the sign survives only as the letter: -7.2 as a longitude gives 7 degrees
    // and 12 minutes, "007:12.00W". Zero counts as north or east.
    const double whole = std::floor(std::fabs(degrees));
    char text[32];
    std::snprintf(text, sizeof text, longitude ? "%03d:%05.2f%c" : "%02d:%05.2f%c", static_cast<int>(whole),
                  (std::fabs(degrees) - whole) * 60, degrees < 0 ? (longitude ? 'W' : 'S') : (longitude ? 'E' : 'N'));
    return text;
}

// A NOTAM of a saved briefing at the place, valid from long ago on, on the aerodrome's list.
bool storeNotamAt(const Place& aerodrome, double latitude, double longitude)
{
    // The pool takes the base library's temporary strings and the parsed dictionary, so the
    // briefing has to be stored before the function ends; only a bool leaves it.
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
        // The string comes from a convenience constructor, so it is retained to stay valid for as
        // long as this observer exists, beyond the current pool. The destructor releases it.
        name_ = BaseString::stringWithCString(MapCommands::kTargetWaypointSetNotification);
        BaseObject::retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    ~TargetListener() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        BaseObject::release(name_);
    }
    // A notification whose data is null or not a dictionary is kept as "none" rather than dropped,
    // so the list has one entry for each call and its last one is the latest target heard.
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

// A frame as "x y width height" for the failure messages.
std::string frameText(CGRect r)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

// How far two squares of pictures differ: the mean of the channels' differences (0 to 255).
double difference(const TestBitmap& a, CGPoint atA, const TestBitmap& b, CGPoint atB, int half)
{
    // The square has 2 * half + 1 pixels a side with three channels each: half 8 gives 17 x 17 x 3
    // = 867 values. Two pixels that differ by 30 in red alone count 30 / 3 = 10. The two places
    // may lie in the same picture. half must not be negative, as the count would stay 0.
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
    // While this is 0, the centre is only its initial (0, 0) and says nothing.
    int pixels = 0;
};
// A pixel counts as ink when all three channels are below 60. The centre is the mean position of
// such pixels in the picture's own coordinates, not relative to the square, so results for
// different squares can be compared directly. The callers use points of the window as pixel
// positions.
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
    // The amount of ink may be off by less than a fifth: with 500 pixels at first, 401 to 599 are
    // accepted. The centre may be off by less than 8 pixels. A first picture without ink never
    // passes, since no count is both above and below 0.
    return ink.pixels > first.pixels * 8 / 10 && ink.pixels < first.pixels * 12 / 10 &&
           std::hypot(ink.centre.x - (first.centre.x + by.x), ink.centre.y - (first.centre.y + by.y)) < 8;
}

// Each test runs the application in a process of its own.
class MapInteractionTest : public ::testing::Test {
protected:
    // Set in the constructor, so it holds before the body of a test reaches EXPECT_EXIT. The child
    // then starts as a fresh run of the test binary, and not as a fork that inherits the parent's
    // state.
    MapInteractionTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MapInteractionTest, TheNearbyButtonTargetsTheNearestAerodromeAndTellsTheAudioCues)
{
    const auto scenario = [] {
        TemporaryDevice device;
        ApplicationRun app("map-interaction");
        // Listens from before the run begins, so that no notification sent during it is missed.
        // Declared after the application, it signs off before the application goes.
        TargetListener listener;
        const bool done = app.run({
            {"press the nearby button",
             [&] {
                 UIBarButtonItem* button = app.screen()->nearbyButton();
                 if (!button || !UIDriver::tap(button->customView())) {
                     app.failures.push_back("the nearby button is not on screen or is covered");
                     return true;
                 }
                 // The map's state is read in the same step as the tap, since the button is
                 // expected to set the target at once; the notification comes later and has a step
                 // of its own.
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
                 // Reached only once the latest notification names the aerodrome. Until then the
                 // step answers false, which has it tried again, so no picture is taken too early.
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
                 // The NOTAM gets the aerodrome's own coordinates, so a tap on one symbol is a tap
                 // on both. The briefing's notation rounds them by at most 0.005 minutes.
                 if (!storeNotamAt(app.aerodrome, app.aerodrome.latitude, app.aerodrome.longitude))
                     app.failures.push_back("the NOTAM was not stored");
                 return true;
             }},
            {"tap the aerodrome",
             [&] {
                 const CGPoint symbol = app.windowPointOf(app.aerodrome.latitude, app.aerodrome.longitude);
                 // tapAt answers the view that took the tap. Anything but the map itself, such as
                 // a bar or a popover, means the tap never reached the symbol.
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
                 // The model must have two entries before its first is read. The rows of the list
                 // are counted as well below, so that the bubble is known to show both results and
                 // not just to hold them.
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
        // 180 points to the left and 140 down. Both are more than the 91 pixels that the squares
        // searched for ink are wide, so the old and the new place do not overlap.
        const CGPoint pan {-180, 140};
        const auto buttonCentre = [&] {
            UIButton* mode = app.map()->commands().mapModeButton();
            const CGRect frame = mode->convertRectToView(mode->bounds(), app.window());
            return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
        };
        // Two fingers on the map, apart by `from`, then by `to`, about a point below the aircraft.
        const auto pinch = [&](double from, double to) {
            GPSView* map = app.map();
            // The middle of the pinch, in the map's coordinates. The aircraft's place is read when
            // the pinch is made, not when the lambda is, so the first step must have filled it in.
            const CGPoint c = app.mapPoint({aircraft.x, aircraft.y + 150});
            UITouchSet touches = UIDriver::touchDown(map, {{c.x - from / 2, c.y}, {c.x + from / 2, c.y}});
            // The distance changes in four equal moves: from 100 to 250 it goes through 137.5, 175
            // and 212.5. The fingers stay level and symmetric about c, so the middle of the pinch
            // does not wander and brings no pan into the zoom.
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
                 // Compares two places of one picture, the button and the map 60 points below it.
                 // If the button drew nothing, both would show similar ground.
                 if (difference(*before, button, *before, {button.x, button.y + 60}, 15) < 20)
                     app.failures.push_back("the map-mode button shows no picture");
                 return true;
             }},
            {"pinch out and back in",
             [&] {
                 pinch(100, 250);
                 const double zoomed = app.map()->state()->scale();
                 // The fingers spread by 250 / 100 = 2.5, of which a factor of more than 1.5 must
                 // arrive in the scale. Written as a negation, the test also reports a scale that
                 // is not a number.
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
                 // The button has to look different while the map is moved: the difference must
                 // reach 8 here, and be 4 or less after the double tap. The gap between the two
                 // limits keeps small drawing differences from passing for a change.
                 if (difference(*before, button, *panned, button, 15) < 8)
                     app.failures.push_back("the map-mode button does not show the moved map");
                 return true;
             }},
            {"double tap",
             [&] {
                 GPSView* map = app.map();
                 const CGPoint at = app.mapPoint({aircraft.x + 40, aircraft.y + 160});
                 // The last argument is the number of the tap: the first touch is sent as tap 1
                 // and the second, at the same point, as tap 2, which makes the pair a double tap.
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
                 // A new picture is taken at each try, and false asks for another. A mean
                 // difference over 12 in the 17 x 17 square tells that the symbol has gone, so the
                 // tap in the next step meets the redrawn map.
                 return difference(*before, symbol, *after, symbol, 8) > 12;
             }},
            {"a tap there finds no aerodrome",
             [&] {
                 // Nothing has moved the map since the first step, so this point still is the
                 // aerodrome's place, and the unticked airports are what must keep the card from
                 // opening.
                 UIDriver::tapAt(symbol);
                 if (UIPopoverController* card = app.map()->waypointPopOver(); card && card->isPopoverVisible())
                     app.failures.push_back("the hidden aerodrome still opens its card");
                 return true;
             }},
        });
    };
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The terrain profile of the running application: switched on in the map
// options it stands under the map with the data bar on it; in flight over
// the demo region's terrain and airspaces it shows both and the aircraft at
// its altitude; a pinch on it takes in more of the way ahead.
TEST_F(MapInteractionTest, TheProfileSwitchedOnStandsUnderTheMapAndShowsTheWayAhead)
{
    const auto scenario = [] {
        // Everything up to the ApplicationRun below prepares the device's folders and settings, so
        // that airspaces, terrain, aircraft and options are in place before the application
        // starts.
        TemporaryDevice device;
        const std::string privateFolder = device.home() + "/Library/Private Documents";
        // The demo airspaces, and hills of known heights over the demo region.
        const SyntheticAirspaces::Region& region = SyntheticAirspaces::kRegion;
        const std::string airspaces = privateFolder + "/Databases/Airspaces";
        std::filesystem::create_directories(airspaces);
        const SyntheticAirspaces::Files files = SyntheticAirspaces::make(0);
        std::string error;
        {
            // The conditions run from left to right and stop at the first failure: open, write,
            // close, then build the database. The close comes before the database because it
            // flushes the text the database is made from, and its result counts because a buffered
            // write may fail only then.
            std::FILE* openAir = std::fopen((airspaces + "/airspaces.txt").c_str(), "w");
            if (!openAir || std::fputs(files.openAir.c_str(), openAir) < 0 || std::fclose(openAir) != 0 ||
                !SyntheticAirspaces::writeDatabase(airspaces + "/airspaces.txt", airspaces + "/airspaces.db",
                                                   static_cast<double>(std::time(nullptr)), error)) {
                // No ApplicationRun exists yet to collect failures, so problems in the preparation
                // are reported through the diagnostics and end the scenario with false.
                Diagnostics::report(Diagnostics::Level::error, kArea, "the demo airspaces were not written: " + error);
                return false;
            }
        }
        PackageSpec hills;
        hills.shortName = "HILLS";
        hills.west = region.west;
        hills.south = region.south;
        hills.east = region.east;
        hills.north = region.north;
        hills.levels = {{8, TileStorage::Loose, 5}};
        // Each hill is given longitude first, then latitude and height. The first one, 1400 at 7.2
        // east and 43.75 north, is where the first step asks the sampler for the height.
        hills.surface = GaussianSurface(150, {{7.2, 43.75, 1400, 0.08}, {7.35, 43.9, 1800, 0.1}});
        std::filesystem::create_directories(privateFolder + "/Elevation");
        if (WritePackage(privateFolder + "/Elevation", hills).empty()) {
            Diagnostics::report(Diagnostics::Level::error, kArea, "the terrain package was not written");
            return false;
        }
        if (DemoAircraftWriter::write(device.home() + "/Documents/Aircraft").empty()) {
            Diagnostics::report(Diagnostics::Level::error, kArea, "the demo aircraft was not written");
            return false;
        }
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(NSNumber::numberWithBool(true), nsString("airspacesOnElevation"));
        defaults->setObject(NSNumber::numberWithLongLong(0xffffffff), nsString("zonesFilteredMask"));
        defaults->setObject(NSNumber::numberWithLongLong(-1), nsString("zonesAlt"));
        defaults->setObject(NSNumber::numberWithLongLong(1), nsString("heightUnit"));
        defaults->synchronize();

        ApplicationRun app("map-interaction", 60, 1500);
        ElevationCompositionView* profile = nullptr;
        const auto frameInWindow = [&](UIView* view) { return view->convertRectToView(view->bounds(), app.window()); };
        // The frame is returned along with the picture, because the picture shows the whole window
        // and the profile's part has to be found in it.
        const auto strip = [&](const std::string& name) {
            std::unique_ptr<TestBitmap> picture = app.picture(name);
            const CGRect r = frameInWindow(profile);
            return std::make_pair(std::move(picture), r);
        };
        double range = 0;
        std::unique_ptr<TestBitmap> withAeroplane;
        // Where the profile draws the aircraft, in the window.
        const auto aircraftInWindow = [&] {
            const CGRect r = frameInWindow(profile);
            ElevationComposer* composer = profile->composer();
            // The composer draws in its own pixels, so this is how many of them make a point: 1536
            // across a view of 768 points gives 2, and an aircraftX of 100 then lies 50 points
            // from the left edge. Altitude grows upwards from the bottom of the strip, so it is
            // taken off the lower edge.
            const double scale = composer->width() / r.size.width;
            return CGPointMake(r.origin.x + composer->aircraftX() / scale,
                               CGRectGetMaxY(r) - composer->altitude() * composer->verticalScale() / scale);
        };
        return app.run({
            {"switch the profile on in the map options",
             [&] {
                 // The sampler is reloaded before it is asked, so that it takes in the package
                 // written above. The hill is 1400 high there; the limit of 1000 leaves room for
                 // the coarseness of the samples.
                 ElevationSampler::sharedSampler()->reload();
                 if (ElevationSampler::sharedSampler()->elevationAt(43.75, 7.2) < 1000)
                     app.failures.push_back("the application reads no heights from the terrain package");
                 UIBarButtonItem* button = app.screen()->mapButton();
                 if (!button || !UIDriver::tap(button->customView())) {
                     app.failures.push_back("the map button is not on screen or is covered");
                     return true;
                 }
                 UIPopoverController* popover = app.screen()->mapOptionsPopOver();
                 auto* options = popover ? dynamic_cast<UINavigationController*>(popover->contentViewController()) : nullptr;
                 auto* root = options ? dynamic_cast<MapOptionsController*>(options->topViewController()) : nullptr;
                 auto* control = root ? dynamic_cast<UISwitch*>(root->cell(MapOptionsController::kElevationGraphKey)->accessoryView())
                                      : nullptr;
                 // A switch already on would be turned off by the tap, so being off is part of the
                 // condition. The tap comes last because it changes something, and it is made only
                 // on a switch that passed the tests before it.
                 if (!control || control->isOn() || !UIDriver::tap(control)) {
                     app.failures.push_back("the map options have no elevation switch that is off");
                     return true;
                 }
                 app.picture("profile-0-switched-on");
                 app.screen()->dismissAllPopovers();
                 if (!ElevationCompositionView::isDisplayed())
                     app.failures.push_back("the switch did not put the profile on screen");
                 profile = ElevationCompositionView::sharedView();
                 return true;
             }},
            {"the profile under the map, the data bar on it",
             [&] {
                 GPSView* map = app.map();
                 map->setDisplayNavInfo(false);
                 map->toggle(nullptr);
                 layOutScreen();
                 const CGRect below = frameInWindow(profile), mapFrame = frameInWindow(map);
                 // A point's line between the map and the profile.
                 const double gap = CGRectGetMinY(below) - CGRectGetMaxY(mapFrame);
                 if (gap < 0 || gap > 1.5 ||
                     std::fabs(CGRectGetMaxY(below) - CGRectGetMaxY(app.window()->bounds())) > 0.5 ||
                     std::fabs(below.size.width - app.window()->bounds().size.width) > 0.5)
                     app.failures.push_back("the profile (" + frameText(below) + ") does not fill the width under the map (" +
                                            frameText(mapFrame) + ")");
                 GPSDataBar* bar = map->dataBar();
                 // The bar is reached through the map but measured in the window, where its lower
                 // edge must meet the profile's upper one. Without a superview it would not be on
                 // screen at all.
                 if (!bar || !bar->superview() ||
                     std::fabs(CGRectGetMaxY(frameInWindow(bar)) - CGRectGetMinY(below)) > 0.5)
                     app.failures.push_back("the data bar (" + (bar ? frameText(frameInWindow(bar)) : std::string("none")) +
                                            ") does not stand on the profile");
                 return true;
             }},
            {"in flight: the terrain ahead, the airspaces as bands, the aircraft at its altitude",
             [&] {
                 // As the strip's timer does, until the flight and the airspaces are in.
                 profile->refreshView(nullptr);
                 ElevationComposer* composer = profile->composer();
                 BaseArray* legs = composer->legs();
                 // The cast is unchecked, so the list must hold only legs. An empty list gives
                 // null, and with it no bands, which makes the test below answer false and the
                 // step look again.
                 auto* leg = legs->count() ? static_cast<ElevationLeg*>(legs->objectAtIndex(0)) : nullptr;
                 BaseArray* bands = leg ? leg->airspaces()->bands() : nullptr;
                 // Waits until the altitude is within the dead band of the 1500 the application
                 // was started with and at least one airspace band has arrived. The checks that
                 // record a failure come only after this point.
                 if (!leg || std::fabs(composer->altitude() - 1500) > ElevationComposer::kAltitudeDeadBand ||
                     !bands || bands->count() == 0)
                     return false;
                 // A bearing just beside north may read 0.4 or 359.6, so closeness to either 0 or
                 // 360 passes.
                 if (std::fabs(leg->bearing(0)) > 1 && std::fabs(leg->bearing(0) - 360) > 1)
                     app.failures.push_back("the profile does not look ahead on the course");
                 // The image itself is not used: it is asked for so that the composer has drawn
                 // before its missing data, highest terrain and length are read.
                 composer->image();
                 if (composer->missingData() || composer->maximumTerrain() < 1000)
                     app.failures.push_back("the profile does not show the hills ahead");
                 range = composer->totalLength();
                 auto [picture, r] = strip("profile-1-in-flight-metres");
                 const PixelProbe p = picture->pixels();
                 const int x0 = static_cast<int>(r.origin.x), y0 = static_cast<int>(r.origin.y);
                 const int w = static_cast<int>(r.size.width), h = static_cast<int>(r.size.height);
                 // Green must exceed red and blue by more than 30, and at least a twentieth of the
                 // strip must be so: 10240 pixels in a strip of 1024 by 200.
                 if (p.count(x0, y0, x0 + w, y0 + h, [](Rgba q) { return q.g > q.r + 30 && q.g > q.b + 30; }) < w * h / 20)
                     app.failures.push_back("no terrain drawn in the profile");
                 // The altitude line is thin, so its red pixels are measured against the strip's
                 // width and not its area: 256 are enough for a width of 1024.
                 if (p.count(x0, y0, x0 + w, y0 + h, [](Rgba q) { return q.r > 150 && q.r > q.g + 60 && q.r > q.b + 40; }) < w / 4)
                     app.failures.push_back("no altitude line drawn in the profile");
                 return true;
             }},
            {"a pinch on the profile looks further ahead",
             [&] {
                 // The fingers go from 100 to 50 points apart, the left one resting, so the range
                 // should grow by 100 / 50 = 2. The points are in the profile's own coordinates.
                 UITouchSet touches = UIDriver::touchDown(profile, {{200, 40}, {300, 40}});
                 UIDriver::touchMove(touches, profile, {{200, 40}, {250, 40}});
                 UIDriver::touchUp(touches);
                 ElevationComposer* composer = profile->composer();
                 composer->image();
                 // The length is compared with the one kept from the flight step, and a ratio from
                 // 1.95 to 2.05 passes. The image was asked for first, so that the length follows
                 // the new scale.
                 if (std::fabs(profile->scaleValue() - 18) > 0.01 ||
                     std::fabs(composer->totalLength() / range - 2) > 0.05)
                     app.failures.push_back("the pinch did not double the range");
                 app.picture("profile-2-pinched");
                 return true;
             }},
            {"the profile in feet",
             [&] {
                 // As the settings screen's unit switch writes it.
                 BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(0, BaseString::fromLiteral("heightUnit"));
                 // A metre has about 3.28 feet, so a factor of at least 3 tells feet from metres.
                 // It has to follow the setting while the application runs.
                 if (GeoUtilities::sharedInstance()->heightFactor() < 3)
                     app.failures.push_back("the units did not follow the setting");
                 // The picture taken next is the reference for the glider. Both are then in feet,
                 // so the change of unit cannot account for a difference between them.
                 profile->loadPlaneImage();
                 withAeroplane = strip("profile-3-in-flight-feet").first;
                 return true;
             }},
            {"a glider made the default aircraft shows its side view",
             [&] {
                 Ref<NSObject> name = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(Aircraft::kDefaultAircraftKey).get());
                 Ref<Aircraft> aircraft = Aircraft::getDefaultAircraft();
                 auto* text = dynamic_cast<NSString*>(name.get());
                 if (!aircraft || !text) {
                     app.failures.push_back(std::string("the demo aircraft is not the default one: ") +
                                            (text ? "no aircraft named " + text->text() : "no default named"));
                     return true;
                 }
                 aircraft->setWidgetSymbol(nsString("GLD").get());
                 if (!aircraft->commitChangesToStorage())
                     app.failures.push_back("the aircraft's symbol was not saved");
                 // The aircraft is already the default, so the second call alone would name the
                 // same one again. Clearing the default first makes it a real change, made after
                 // the new symbol has been saved.
                 Aircraft::setDefaultAircraft(nullptr);
                 Aircraft::setDefaultAircraft(text);
                 const CGPoint at = aircraftInWindow();
                 std::unique_ptr<TestBitmap> withGlider = strip("profile-4-glider").first;
                 // Only the 21 x 21 pixels around the aircraft's place are compared, so changes
                 // elsewhere in the strip do not count. The one point serves both pictures.
                 if (difference(*withAeroplane, at, *withGlider, at, 10) < 8)
                     app.failures.push_back("the profile still shows the aeroplane's side view");
                 return true;
             }},
        });
    };
    // A false result of the preparation and one of the run both end in exit code 1, which fails
    // the test in the parent.
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
