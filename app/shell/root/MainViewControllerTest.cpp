// The tablet's main screen over the shared map, its map from a map package
// made for the test, built once for the suite; the screens go to the build
// folder's "snapshots" for a person to look at, the same whatever tests ran
// before.
#include "app/shell/root/MainViewController.h"

#include "app/aerodata/POISelectorPaneController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/documents/ScratchView.h"
#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/instruments/InstrumentViewController.h"
#include "app/map/GeoGridManagerCocoa.h"
#include "app/map/GeoGridOverlay.h"
#include "app/map/GPSView.h"
#include "app/map/MapManager.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapTileLoader.h"
#include "app/navplan/ActiveNavPlan.h"
#include "app/navplan/TimeController.h"
#include "app/sensors/SensorsManager.h"
#include "app/services/WeatherController.h"
#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/InstrumentsController_iPad.h"
#include "app/shell/root/MainView.h"
#include "app/shell/root/RootScreensTestSupport.h"
#include "app/shell/root/ToolsController_iPad.h"
#include "app/terrain/ElevationCache2D.h"
#include "app/terrain/ZR3DViewController.h"
#include "kit/ui/UINoEventView.h"
#include "pelindor/maprender/GeoGridTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UISwipeGestureRecognizer.h"

namespace {

using Identifiers = std::vector<std::string>;

// The map package's picture: fields in bands of green and ochre cut by
// blue rivers, the same at any place whatever the tile.
Rgba land(double longitude, double latitude)
{
    // Rivers run where the sine comes within 0.06 of zero, about 4 percent of the ground. The
    // longitude term crosses zero every pi/9, roughly 0.35 degrees, and the inner sine of the
    // latitude bends the lines. Only the position enters, so a river runs on unbroken across a
    // tile's edge.
    const double river = std::fabs(std::sin(longitude * 9 + std::sin(latitude * 14) * 1.5));
    if (river < 0.06)
        return {60, 110, 200, 255};
    // The product of the two waves lies between -1 and 1, so field lies between 0 and 1 and the
    // colours between (120, 170, 90) and (210, 210, 60). The casts therefore cannot overflow, and
    // green stays at 170 or more, which isMapPixel relies on to recognise the land.
    const double field = 0.5 + 0.5 * std::sin(latitude * 40) * std::cos(longitude * 30);
    return {static_cast<uint8_t>(120 + 90 * field), static_cast<uint8_t>(170 + 40 * field),
            static_cast<uint8_t>(90 - 30 * field), 255};
}

// The map's waypoint search, answering one waypoint wherever the map asks.
// It has no identifier, so the map draws no name beside it: only its symbol
// shows.
class OneWaypointSearch : public NearbyWaypointsSearch {
public:
    // The position is in degrees, latitude before longitude, the reverse of the order land takes.
    OneWaypointSearch(int type, double latitude, double longitude) : type_(type), latitude_(latitude), longitude_(longitude) {}
    // The three numbers and the mask are left unnamed because the answer does not depend on them:
    // each call appends one fresh dictionary for the same waypoint and leaves what the array
    // already holds.
    void addNearbyWaypointsWithMask(NSMutableArray* waypoints, double, double, double, int) override
    {
        Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(4);
        waypoint->setObject(NSNumber::numberWithLongLong(type_), NSString::stringWithUTF8String("waypoint_type"));
        waypoint->setObject(NSNumber::numberWithDouble(latitude_), NSString::stringWithUTF8String("waypoint_latitude"));
        waypoint->setObject(NSNumber::numberWithDouble(longitude_), NSString::stringWithUTF8String("waypoint_longitude"));
        waypoint->setObject(NSNumber::numberWithLongLong(5), NSString::stringWithUTF8String("weight"));
        waypoints->addObject(waypoint);
    }

private:
    const int type_;
    const double latitude_, longitude_;
};

// Level 4 tiles (a quarter degree) a degree around the aircraft: more than the
// widest map of any layout shows at 30 points a nautical mile.
constexpr double kWest = 8, kSouth = 46.5, kTileSpan = 0.25;
// Four tiles of a quarter degree each way cover longitudes 8 to 9 and latitudes 46.5 to 47.5,
// which puts the aircraft of placeAircraft, at 8.5 and 47, exactly in the middle.
constexpr int kTiles = 4;

// The main screen as its tests see it, in a harness on the run's device: the
// map package's fields enabled, the aircraft over them, and the screen at the
// root of the tablet's main window.
class MainScreen {
public:
    // The order matters: the package has to be on disk before the scan for add-on maps can find
    // it, and the settings and the aircraft have to be in place before the screen is shown,
    // because showing it already starts the map. The tiles are drained on both sides of the scan
    // so that no earlier load is still under way around it.
    MainScreen()
    {
        MapTileLoader::install();
        enableFields();
        writePackage();
        RootScreensEnvironment::drainTiles();
        MapManager::sharedManager()->scanForAddonMaps();
        RootScreensEnvironment::drainTiles();
        placeAircraft();
        window = harness.useWindow<MainView>();
        harness.show(Ref<UIViewController>(screen));
    }
    // Popovers are dismissed first, while the screen they are anchored in is still in its window.
    // The tiles are flushed only after the harness has left, when the map is no longer on show to
    // ask for them again, and the last drain lets loads still under way finish before the next
    // suite.
    ~MainScreen()
    {
        screen->dismissAllPopovers();
        harness.leave();
        MapManager::sharedManager()->_flushCachedTiles();
        RootScreensEnvironment::drainTiles();
    }
    // A copy would run the tear-down a second time on the same shared controller and map manager.
    MainScreen(const MainScreen&) = delete;
    MainScreen& operator=(const MainScreen&) = delete;

    // The settings the map reads: the package's map enabled, and no blank
    // tiles (a gap would show the placeholder).
    static void enableFields()
    {
        setBackgroundSetting(2);
        Ref<NSMutableArray> enabled = NSMutableArray::arrayWithCapacity(1);
        // This has to be the name writePackage puts into the package's header; with another name
        // the map would stay disabled and the pictures would show no land.
        enabled->addObject(nsString("Fields"));
        NSUserDefaults::standardUserDefaults()->setObject(enabled, nsString("maps_enabled"));
    }
    // The aircraft over the middle of the package, with the magnetic
    // variation there, which the hub's own publication may set at any time.
    static void placeAircraft()
    {
        // The declination takes the longitude first, while the state below is filled latitude
        // first. It is computed for the aircraft's own position, so the state holds the same
        // variation whether or not the hub has published its own in the meantime.
        const double variation = MagneticDeclination::sharedDeclination()->declinationAtLon(8.5, 47);
        SensorsManager::sharedManager()->updateState([variation](SensorsState& s) {
            s.latitude = 47;
            s.longitude = 8.5;
            s.horizontalAccuracy = 5;
            s.verticalAccuracy = 8;
            s.isLocationValid = true;
            // Course and speed are written together with their last values, so a reader of either
            // sees 40 and 50 and nothing depends on what an earlier test left there.
            s.course = s.lastCourse = 40;
            s.speed = s.lastSpeed = 50;
            s.altitude = s.lastAltitude = 1200;
            s.setMagneticVariation(variation);
        });
    }
    // Writes the sixteen tiles and the index as one package, once: a package already in the folder
    // is kept as it is. After a change to land, the tile constants or the header, the old file has
    // to be removed for the change to show.
    static void writePackage()
    {
        const std::string folder = MapManager::Folders::standard().packages;
        std::filesystem::create_directories(folder);
        if (std::filesystem::exists(folder + "/fields.hpk"))
            return;
        std::vector<TestStoredFile> tiles;
        char key[96];
        for (int i = 0; i < kTiles; ++i)
            for (int j = 0; j < kTiles; ++j) {
                // The south-west corner of the tile, which both names it and places its pixels.
                // For i = 2 and j = 1 it is 8.5 and 46.75, and the key becomes
                // /8/46/4_8.5000_46.7500.png. The two folders are the corner cut to whole degrees,
                // which is rounding down only because the package lies east and north of zero.
                const double west = kWest + i * kTileSpan, south = kSouth + j * kTileSpan;
                std::snprintf(key, sizeof key, "/%d/%d/4_%.4f_%.4f.png", static_cast<int>(west),
                              static_cast<int>(south), west, south);
                // Picture rows count downwards while latitude grows upwards, so the row is turned
                // round: y = 511 lies on the tile's south edge and y = 0 just under its north
                // edge, at 511/512 of the span. Column 512 would be column 0 of the eastern
                // neighbour, so the tiles join without a seam.
                tiles.push_back({key, pngOf(512, 512, [west, south](int x, int y) {
                                     return land(west + kTileSpan * x / 512, south + kTileSpan * (511 - y) / 512);
                                 })});
            }
        // The header has to agree with the tiles: the bounds come out as 8, 46.5, 9 and 47.5 from
        // the same constants as the keys, and level 4 is the one the keys begin with.
        TestMapPackageWriter().write(folder + "/fields.hpk",
                                     mapPackageHeader(kWest, kSouth, kWest + kTiles * kTileSpan,
                                                      kSouth + kTiles * kTileSpan, {4}, "Fields"),
                                     tiles, TestPackageIndex::binary);
    }

    // Members are built in the order they are declared, so the harness has the tablet in place
    // before the shared controller is first asked for on the next line. It is also destroyed last,
    // after the destructor's body has used it.
    ScreenHarness harness {UIDeviceProfile::tablet(), &RootScreensEnvironment::device()};
    MainViewController* const screen = MainViewController::sharedMainViewController();
    MainView* window = nullptr;
};

// The main screen is built once for the suite: each test lays it out in the
// mode it looks at, and leaves nothing behind that the next layout does not
// replace.
class MainViewControllerTest : public RootScreenTest {
public:
    // The suite's set-up runs before the first fixture is constructed, which is what allows the
    // fixture to read the screen out of built in a member initialiser.
    static void SetUpTestSuite() { built = std::make_unique<MainScreen>(); }
    // Destroying the screen here, and not when the program's statics are destroyed, runs its
    // tear-down while the shared map and window still exist.
    static void TearDownTestSuite() { built.reset(); }

protected:
    // The settings and the sensors' state are each test's own.
    MainViewControllerTest()
    {
        // Put back for each test, because the screen outlives the tests while the settings and the
        // state it reads do not.
        MainScreen::enableFields();
        MainScreen::placeAircraft();
    }
    ~MainViewControllerTest() override
    {
        // A popover left open would be counted by the next test that looks at the visible
        // popovers, and several tests end in landscape without turning back themselves.
        screen->dismissAllPopovers();
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    }

    // The screen shown in a mode, its map drawn, the tiles in place.
    void showMode(long mode, UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait)
    {
        show(mode, orientation, false);
    }
    // The same for a picture that is the same whatever the tests before
    // left: the map's tiles placed afresh, in one order for this layout alone
    // (where two neighbours overlap by a pixel, the same one lies on top),
    // and the hub's publication, as at each of its ticks, read by every
    // instrument shown, which one laid out again would not read by itself.
    void showForPicture(long mode, UIInterfaceOrientation orientation = UIInterfaceOrientationPortrait)
    {
        show(mode, orientation, true);
    }
    // The frames of the instrument modules on screen, in the order of the list.
    std::vector<CGRect> instrumentFrames()
    {
        // A module counts only while its view sits directly in the screen's view, so one that is
        // in the menu's popover or was taken off the screen is left out. Whether the view is
        // loaded is asked first, since asking for the view itself would load it, as in UIKit.
        std::vector<CGRect> frames;
        for (const std::string& identifier : screen->instrumentsList()) {
            UIViewController* module = ConfigurationController::sharedController()->getModuleByKey(identifier);
            if (module->isViewLoaded() && module->view()->superview() == screen->view())
                frames.push_back(module->view()->frame());
        }
        return frames;
    }
    // The map searches its nearby waypoints again; the load hands them over
    // on the main thread, waited for, and the cache's update reaches the map.
    static void findNearbyWaypoints()
    {
        GPSView::sharedView()->findNearbyWaypoints();
        // An empty operation put on the cache's queue behind the load the search has just started:
        // once it is finished, the load has had its turn.
        Ref<NSBlockOperation> loaded = NSBlockOperation::blockOperationWithBlock([] {});
        PlatformAreaCache::cachesOperationQueue()->addOperation(loaded);
        // The main run loop is turned in steps of 10 ms instead of blocking on the operation. The
        // load delivers its result on this very thread, so a plain wait would keep the result from
        // arriving.
        while (!loaded->isFinished())
            NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.01).get());
        RootScreensEnvironment::drainTiles();
    }
    static UIView* mapScreenView() { return ConfigurationController::map()->view(); }
    bool mapShown() const { return mapScreenView()->superview() == screen->view(); }
    // Opaque, not grey, and strongly green or blue. The darkest field (120, 170, 90) passes by its
    // green and a river (60, 110, 200) by its blue, while black, white and any grey fail because
    // their three channels are equal.
    static bool isMapPixel(Rgba p) { return p.a == 255 && !(p.r == p.g && p.g == p.b) && (p.g > 150 || p.b > 180); }
    // A share of probes over the rectangle (window points) that show the package's land.
    double mapShare(const TestBitmap& picture, CGRect area)
    {
        // The probes are in window points and index the pixels directly, which holds only for a
        // picture taken at one pixel a point, as snapshot does.
        const PixelProbe pixels = picture.pixels();
        int hits = 0, probes = 0;
        // The probes keep 10 points off the sides and the bottom and 40 off the top. The steps of
        // 37 and 41 make a coarse grid: a map of 768 by 960 gets 21 columns and 23 rows, 483
        // probes in all.
        for (double x = area.origin.x + 10; x < CGRectGetMaxX(area) - 10; x += 37)
            for (double y = area.origin.y + 40; y < CGRectGetMaxY(area) - 10; y += 41, ++probes)
                hits += isMapPixel(pixels.at(static_cast<int>(x), static_cast<int>(y)));
        // An area too small for a single probe counts as showing no land, so a caller that expects
        // some fails instead of dividing by zero.
        return probes ? double(hits) / probes : 0;
    }
    // The window at one pixel a point, read back.
    std::unique_ptr<TestBitmap> snapshot(const std::string& name) { return built->harness.snapshot(name, nullptr, 1); }

    // Shared by the tests of the suite and empty outside it. A fixture built before the set-up or
    // after the tear-down would read through a null pointer in the next line.
    static inline std::unique_ptr<MainScreen> built;
    MainViewController* const screen = built->screen;

private:
    // A negative mode leaves the stored mode alone, which is how a test starts with nothing
    // stored. The orientation and the mode are set before the screen appears because the layout is
    // made from them at that moment; the scale, the flush and the updates follow, since they act
    // on the map in its new frame.
    void show(long mode, UIInterfaceOrientation orientation, bool afresh)
    {
        UIApplication::sharedApplication()->setStatusBarOrientation(orientation);
        if (mode >= 0)
            NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(mode),
                                                              nsString(MainViewController::kDisplayModeKey));
        // The screen is already in its window, so its appearing is called directly to make it lay
        // itself out for the values just stored.
        screen->viewDidAppear(false);
        GPSView* map = GPSView::sharedView();
        // Thirty points a nautical mile, a fixed scale that keeps the pictures alike and that the
        // waypoint test counts on to find its symbol.
        map->setCurrentScale(30);
        map->layoutIfNeeded();
        if (afresh) {
            // Flushed after the layout and the scale have settled and before the display is
            // updated, so the tiles then placed belong to this layout alone. Flushing earlier
            // would let tiles of the previous frame or scale come back in between.
            MapManager::sharedManager()->_flushCachedTiles();
            NSNotificationCenter* centre = NSNotificationCenter::defaultCenter();
            centre->postNotificationName(nsString(SensorsManager::kLocationDidUpdateNotification),
                                         Ref<NSObject>(SensorsManager::sharedManager()), nullptr);
            centre->postNotificationName(nsString(SensorsManager::kInterpolatedCourseDidChangeNotification), nullptr,
                                         nullptr);
        }
        map->updateDisplay(nullptr);
        map->updateCourse(nullptr);
        // The update above only asks for tiles; they have to arrive before a test takes a picture
        // or looks at the map.
        RootScreensEnvironment::drainTiles();
    }
};

// The cases run one after another on the same screen, so each also checks that nothing of the
// layout before remains. The menu is expected to hold what the layout does not show: of the five
// instruments mode 1 places the first two and leaves three, mode 2 places four and leaves one.
TEST_F(MainViewControllerTest, EachModePlacesTheMapAndTheInstrumentsAndLeavesTheRestToTheMenu)
{
    const double e = 0;  // the window puts the screen below the status bar: no room to leave
    showMode(0);
    ASSERT_EQ(screen->yExtraSpace(), e);
    struct Case {
        long mode;
        UIInterfaceOrientation orientation;
        bool mapShown;
        CGRect mapFrame;
        std::vector<CGRect> instruments;
        Identifiers menu;
    };
    const auto L = UIInterfaceOrientationLandscapeLeft, P = UIInterfaceOrientationPortrait;
    // The screen's view is 768 by 1004 in portrait and 1024 by 748 in landscape, and the toolbar
    // takes the top 44, hence the heights 960 and 704. In landscape two instruments of 352 stacked
    // from 44 end at 748, the bottom edge. Mode 2 has the same frames in both orientations, and
    // the unknown mode 7 shows neither map nor instruments and leaves all five to the menu.
    const Case cases[] = {
        {0, P, true, CGRectMake(0, 44 + e, 768, 960), {}, {"HSI", "VOR", "ADF", "Speed", "Variometer"}},
        {0, L, true, CGRectMake(0, 44 + e, 1024, 704), {}, {"HSI", "VOR", "ADF", "Speed", "Variometer"}},
        {1, P, true, CGRectMake(0, 44 + e, 768, 595),
         {CGRectMake(36, 645 + e, 320, 352), CGRectMake(410, 645 + e, 320, 352)}, {"ADF", "Speed", "Variometer"}},
        {1, UIInterfaceOrientationLandscapeRight, true, CGRectMake(340, 44 + e, 684, 704),
         {CGRectMake(8, 44 + e, 320, 352), CGRectMake(8, 396 + e, 320, 352)}, {"ADF", "Speed", "Variometer"}},
        {2, L, true, CGRectMake(320, 44, 384, 704),
         {CGRectMake(0, 44, 320, 352), CGRectMake(0, 396, 320, 352), CGRectMake(704, 44, 320, 352),
          CGRectMake(704, 396, 320, 352)},
         {"Variometer"}},
        {2, P, true, CGRectMake(320, 44, 384, 704),
         {CGRectMake(0, 44, 320, 352), CGRectMake(0, 396, 320, 352), CGRectMake(704, 44, 320, 352),
          CGRectMake(704, 396, 320, 352)},
         {"Variometer"}},
        {7, P, false, {}, {}, {"HSI", "VOR", "ADF", "Speed", "Variometer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.orientation == P ? " portrait" : " landscape"));
        showMode(c.mode, c.orientation);
        EXPECT_EQ(screen->displayMode(), c.mode);
        EXPECT_EQ(screen->instrumentsList(), (Identifiers{"HSI", "VOR", "ADF", "Speed", "Variometer"}));
        EXPECT_EQ(mapShown(), c.mapShown);
        // A map that is not on screen keeps some earlier frame, which says nothing about this
        // mode, so the frame is compared only when the map is shown.
        if (c.mapShown) {
            EXPECT_EQ(mapScreenView()->frame(), c.mapFrame);
        }
        EXPECT_EQ(instrumentFrames(), c.instruments);
        EXPECT_EQ(InstrumentsController_iPad::sharedController()->instruments(), c.menu);
        ASSERT_NE(screen->mainToolbar(), nullptr);
        EXPECT_EQ(screen->mainToolbar()->superview(), screen->view());
        EXPECT_EQ(screen->mainToolbar()->frame().size.width, screen->view()->bounds().size.width);
    }
}

TEST_F(MainViewControllerTest, TheLayoutToggleSwitchesBetweenTheMapAloneAndTheMapWithTwoInstruments)
{
    // The negative mode stores nothing, so this also checks that a missing setting is read as mode
    // 0.
    showMode(-1);  // a first start: nothing stored
    EXPECT_EQ(screen->displayMode(), 0);
    EXPECT_TRUE(mapShown());
    EXPECT_TRUE(instrumentFrames().empty());
    // Starting from mode 0, three taps have to give 1, 0 and 1 again. The third shows that the
    // toggle goes back and forth and does not move on to mode 2.
    for (long expected : {1, 0, 1}) {
        // A touch lifted in the middle of the 40 by 40 button, so the button's own wiring is
        // tested along with the action behind it.
        screen->toggleViewButton()->customView()->touchEnded(CGPointMake(20, 20));
        Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(
            nsString(MainViewController::kDisplayModeKey).get());
        // The cast gives null both when nothing is stored and when something other than a number
        // is, and the assertion below catches either.
        auto* number = dynamic_cast<NSNumber*>(stored.get());
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->longLongValue(), expected);
        EXPECT_EQ(instrumentFrames().size(), expected ? 2u : 0u);
    }
    Ref<NSObject> active = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(MainViewController::k3DActiveKey).get());
    ASSERT_NE(dynamic_cast<NSNumber*>(active.get()), nullptr) << "each layout writes the 3D flag";
    EXPECT_FALSE(static_cast<NSNumber*>(active.get())->boolValue());
}

// Goes through modes 0 and 1 in both orientations with the 3D view switched on, and then switches
// it off. One and the same data bar is followed throughout: it leaves the map for the screen's own
// view while the 3D view is shown and returns to the map at the end.
TEST_F(MainViewControllerTest, TheThreeDViewTakesTheMapsPlaceWithTheDataBarAlongItsBottom)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(true),
                                                      nsString(MainViewController::k3DActiveKey));
    struct Case {
        long mode;
        UIInterfaceOrientation orientation;
        CGRect threeD;
        bool sideModules;  // the route and the map beside the 3D view
        CGRect route, map;
    };
    const auto L = UIInterfaceOrientationLandscapeLeft, P = UIInterfaceOrientationPortrait;
    // The 3D view has the frames the map has in modes 0 and 1 without it. Beside it in portrait
    // the map takes the right half, from 384 to 768; in landscape it takes the 340 points left of
    // the 3D view, from the route's lower edge at 396 down to 748.
    const Case cases[] = {
        {0, P, CGRectMake(0, 44, 768, 960), false, {}, {}},
        {0, L, CGRectMake(0, 44, 1024, 704), false, {}, {}},
        // The map sits under the route in landscape and beside it in portrait.
        {1, P, CGRectMake(0, 44, 768, 595), true, CGRectMake(36, 645, 320, 352), CGRectMake(384, 645, 384, 352)},
        {1, L, CGRectMake(340, 44, 684, 704), true, CGRectMake(8, 44, 320, 352), CGRectMake(0, 396, 340, 352)},
    };
    GPSView* map = GPSView::sharedView();
    // Fetched once, before any layout moves it, so that the checks below are about this one view
    // and not about a second bar made on the way.
    UIView* bar = map->getSetupView();
    ASSERT_NE(bar, nullptr);
    UIView* threeD = ZR3DViewController::sharedController()->view();
    for (const Case& c : cases) {
        SCOPED_TRACE("3D mode " + std::to_string(c.mode) + (c.orientation == P ? " portrait" : " landscape"));
        // Coming from the layout with four instruments.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(false),
                                                          nsString(MainViewController::k3DActiveKey));
        // Four instruments are laid out first with the 3D view off, so each case starts from the
        // fullest screen, whatever the case before it was. It also fixes what the menu holds
        // before mode 1, which does not change it.
        showMode(2, L);
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(true),
                                                          nsString(MainViewController::k3DActiveKey));
        showMode(c.mode, c.orientation);
        EXPECT_TRUE(screen->show3DView());
        EXPECT_TRUE(ElevationCache2D::sharedCache()->is3DModeActive());
        EXPECT_EQ(threeD->superview(), screen->view());
        EXPECT_EQ(threeD->frame(), c.threeD);
        UIView* route = ActiveNavPlan::routeNavigationController()->view();
        EXPECT_EQ(route->superview() == screen->view(), c.sideModules);
        EXPECT_EQ(mapShown(), c.sideModules);
        if (c.sideModules) {
            EXPECT_EQ(route->frame(), c.route);
            EXPECT_EQ(mapScreenView()->frame(), c.map);
        }
        // Nothing of the layout before shows: only the toolbar, the bar and the modules placed here.
        EXPECT_EQ(screen->view()->subviews().size(), c.sideModules ? 5u : 3u);
        EXPECT_FALSE(map->displayNavInfo()) << "the 3D layout holds the bar";
        EXPECT_EQ(bar->superview(), screen->view());
        const double h = bar->frame().size.height;
        // The bar keeps its own height h and takes the left edge and the width of the 3D view. In
        // mode 0 portrait the 3D view ends at 44 + 960 = 1004, so the bar starts at 1004 - h.
        EXPECT_EQ(bar->frame(), CGRectMake(c.threeD.origin.x, CGRectGetMaxY(c.threeD) - h, c.threeD.size.width, h));
        ASSERT_NE(screen->mainToolbar(), nullptr);
        EXPECT_EQ(screen->mainToolbar()->superview(), screen->view());
        // Mode 0 hands every instrument to the menu; mode 1 leaves it as the
        // four-instrument layout left it.
        const Identifiers menu =
            c.sideModules ? Identifiers{"Variometer"} : Identifiers{"HSI", "VOR", "ADF", "Speed", "Variometer"};
        EXPECT_EQ(InstrumentsController_iPad::sharedController()->instruments(), menu);
    }

    // Back to the map: the GL view goes off screen into its terrain-image
    // mode, and the bar goes back under the map.
    screen->toggle3DView(nullptr);
    EXPECT_FALSE(ElevationCache2D::sharedCache()->is3DModeActive());
    EXPECT_EQ(threeD->superview(), nullptr);
    EXPECT_EQ(threeD->frame().size, CGSizeMake(640, 640));
    EXPECT_TRUE(ZR3DViewController::sharedController()->glView()->isInElevationImageMode());
    EXPECT_TRUE(mapShown());
    EXPECT_TRUE(map->displayNavInfo());
    EXPECT_EQ(bar->superview(), mapScreenView());
    // The bar's frame is now in the map view's own coordinates, so its lower edge is compared with
    // the height of the bounds and not with a place on the screen.
    EXPECT_EQ(CGRectGetMaxY(bar->frame()), mapScreenView()->bounds().size.height);
    Ref<NSObject> active = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(MainViewController::k3DActiveKey).get());
    ASSERT_NE(dynamic_cast<NSNumber*>(active.get()), nullptr);
    EXPECT_FALSE(static_cast<NSNumber*>(active.get())->boolValue());
}

TEST_F(MainViewControllerTest, TooShortAListShowsOnlyTheToolbarAndHidesTheFirstPlaces)
{
    // The list with a single instrument is loaded while the device reports a phone, and the tablet
    // is put back before the layout, which is the part being tested.
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    ConfigurationController::sharedController()->reloadInstrumentLayout({"HSI"});
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    showMode(1);
    EXPECT_EQ(screen->instrumentsList(), (Identifiers{"HSI"}));
    EXPECT_FALSE(mapShown());
    EXPECT_TRUE(instrumentFrames().empty());
    // Mode 1 takes the first two places off the menu's list even though it cannot fill them, so
    // the only instrument is gone from the menu as well.
    EXPECT_TRUE(InstrumentsController_iPad::sharedController()->instruments().empty());
    ASSERT_EQ(screen->view()->subviews().size(), 1u);
    EXPECT_EQ(screen->view()->subviews()[0].get(), screen->mainToolbar());
}

TEST_F(MainViewControllerTest, TheToolbarHoldsTheButtonsInOrderOnABlackBar)
{
    showMode(0);
    UIToolbar* toolbar = screen->mainToolbar();
    EXPECT_EQ(toolbar->barStyle(), UIBarStyleBlack);
    EXPECT_EQ(toolbar->frame(), CGRectMake(0, screen->yExtraSpace(), 768, 44));
    // A null entry stands for a space: the thirteen items have one at the positions 2, 6 and 10,
    // which part the buttons into groups.
    const std::vector<UIBarButtonItem*> buttons = {
        screen->toggleViewButton(), screen->mapButton(),         nullptr, screen->waypointsButton(),
        screen->nearbyButton(),     screen->clearButton(),       nullptr, screen->timeButton(),
        screen->instrumentsButton(), screen->weatherButton(),    nullptr, screen->toolsButton(),
        screen->configurationButton()};
    ASSERT_EQ(toolbar->items().size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i]) {
            EXPECT_TRUE(toolbar->items()[i]->isSpace()) << i;
            continue;
        }
        EXPECT_EQ(toolbar->items()[i].get(), buttons[i]) << i;
        // The picture button is the item's custom view. The other tests send their touches to that
        // view, so it has to be a real button and not just an image.
        auto* button = dynamic_cast<UIButton*>(buttons[i]->customView());
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->frame().size, CGSizeMake(40, 40)) << i;
        EXPECT_NE(button->imageForState(UIControlStateNormal), nullptr) << i << " has its picture";
    }
}

TEST_F(MainViewControllerTest, EachMenuOpensInItsOwnPopoverAtItsButton)
{
    // Three of the popovers are photographed over the map, so the screen has to look the same
    // whatever ran before.
    showForPicture(1);
    struct Case {
        const char* what;
        UIBarButtonItem* button;
        // The popover is made on the first tap, so the table cannot hold it yet; it holds the
        // accessor, which is called after the tap.
        UIPopoverController* (MainViewController::*field)() const;
        CGSize size;
    };
    const Case cases[] = {
        {"map-options", screen->mapButton(), &MainViewController::mapOptionsPopOver, {320, 356}},
        {"instruments", screen->instrumentsButton(), &MainViewController::instrumentsPopOver, {320, 352}},
        {"time log", screen->timeButton(), &MainViewController::timePopOver,
         TimeController::currentFlightSharedTimerController()->contentSizeForViewInPopover()},
        {"tools", screen->toolsButton(), &MainViewController::toolPopOver, {320, 480}},
        {"weather", screen->weatherButton(), &MainViewController::weatherPopOver, {320, 480}},
        {"configuration", screen->configurationButton(), &MainViewController::configurationPopOver, {320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIView* button = c.button->customView();
        button->touchEnded(CGPointMake(20, 20));
        UIPopoverController* popover = (screen->*c.field)();
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(popover->isPopoverVisible());
        // The popover of the case before is still closed at this point only if it was dismissed,
        // so exactly one visible popover shows that two menus never lie over each other.
        ASSERT_EQ(UIPopoverController::visiblePopovers().size(), 1u) << "the others are dismissed first";
        EXPECT_EQ(popover->popoverContentSize().width, 320);
        EXPECT_EQ(popover->popoverContentSize(), c.size);
        // Anchored under its button.
        UIToolbar* toolbar = screen->mainToolbar();
        // The toolbar gives the frames of its items by position, so the button's position is
        // looked up first. The index ends at the number of items if the button is not there, and
        // the assertion stops before the frames are read out of range.
        std::size_t index = 0;
        while (index < toolbar->items().size() && toolbar->items()[index].get() != c.button)
            ++index;
        ASSERT_LT(index, toolbar->items().size());
        // Converting to no view gives window coordinates, the ones the popover's frame is compared
        // in.
        const CGRect anchor = toolbar->convertRectToView(toolbar->itemFrames()[index], nullptr);
        const CGRect frame = popover->popoverFrame();
        // The popover may be pushed sideways to fit the screen, so it is not expected to be
        // centred: it must start no higher than the button's lower edge, and the button's middle
        // must lie within its width.
        EXPECT_GE(frame.origin.y, CGRectGetMaxY(anchor));
        EXPECT_LE(frame.origin.x, CGRectGetMidX(anchor));
        EXPECT_GE(CGRectGetMaxX(frame), CGRectGetMidX(anchor));
        if (std::string(c.what) == "configuration" || std::string(c.what) == "instruments" ||
            std::string(c.what) == "map-options") {
            EXPECT_TRUE(snapshot(std::string("shell-main-") + c.what + "-popover.png"));
        }
        // The same popover again the next time.
        screen->dismissAllPopovers();
        button->touchEnded(CGPointMake(20, 20));
        EXPECT_EQ((screen->*c.field)(), popover);
    }
    // The time log's popover holds a navigation controller around the shared time controller, so
    // the cast comes first and the controller is looked for at its top. The weather brings its own
    // shared navigation controller and is compared directly.
    auto* time = dynamic_cast<UINavigationController*>(screen->timePopOver()->contentViewController());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->topViewController(), TimeController::currentFlightSharedTimerController());
    EXPECT_EQ(screen->weatherPopOver()->contentViewController(), WeatherController::sharedNavigationController());
    EXPECT_EQ(ToolsController_iPad::sharedController()->tableView()->numberOfRowsInSection(0), 0) << "no tools";
}

TEST_F(MainViewControllerTest, TheInstrumentsMenuOpensTheHiddenInstrumentsUntilTheLayoutChanges)
{
    showMode(1);
    screen->instrumentsButton()->customView()->touchEnded(CGPointMake(20, 20));
    InstrumentsController_iPad* menu = InstrumentsController_iPad::sharedController();
    UINavigationController* navigation = InstrumentsController_iPad::sharedNavigationController();
    UITableView* table = menu->tableView();
    // Mode 1 shows the HSI and the VOR, so the menu starts with the ADF, followed by the speed and
    // the variometer.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->headerTitleForSection(0), "");
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get())->textLabel()->text()), "ADF");
    table->userSelectRow(NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(navigation->topViewController(), ConfigurationController::ADF());
    // Underneath the pushed module the menu does nothing.
    menu->tableView_didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0).get());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // The toggle brings the menu back to its root, now listing all five.
    screen->toggleViewButton()->customView()->touchEnded(CGPointMake(20, 20));
    EXPECT_EQ(navigation->topViewController(), menu);
    screen->instrumentsButton()->customView()->touchEnded(CGPointMake(20, 20));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);

    // The route's screen is taken out of its own navigation to be pushed here.
    Ref<UINavigationController> route(ActiveNavPlan::routeNavigationController());
    // The route is not one of the five instruments of the layout, so it is put into the menu by
    // hand; the table has to be reloaded before its first row stands for it.
    menu->setInstruments({"Route"});
    table->reloadData();
    table->userSelectRow(NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(navigation->topViewController(), ActiveNavPlan::sharedController());
    EXPECT_TRUE(route->viewControllers().empty());
    // Back at the menu's root, the route's screen goes into a new navigation of its own when next asked for.
    navigation->popToRootViewControllerAnimated(false);
    // The old navigation is still held by route here, so the new one cannot have been given the
    // same address and the comparison of pointers means what it says.
    EXPECT_NE(ActiveNavPlan::routeNavigationController(), route.get());
    EXPECT_EQ(ActiveNavPlan::routeNavigationController()->topViewController(), ActiveNavPlan::sharedController());
    EXPECT_EQ(navigation->topViewController(), menu);
}

TEST_F(MainViewControllerTest, TheClearAndNearbyButtonsReachTheMap)
{
    showMode(0);
    GPSView* map = GPSView::sharedView();
    Ref<NSMutableDictionary> target = NSMutableDictionary::dictionaryWithCapacity(3);
    target->setObject(NSString::stringWithUTF8String("LFMN"), NSString::stringWithUTF8String("waypoint_id"));
    map->setWaypoint(target);
    // The presenter is shared, so what it recorded earlier is dropped; otherwise the count of one
    // below could not be put down to this tap.
    AlertPresenter::sharedPresenter()->reset();
    screen->clearButton()->customView()->touchEnded(CGPointMake(20, 20));
    ASSERT_EQ(AlertPresenter::sharedPresenter()->shownActionSheets().size(), 1u) << "the map asks before clearing";
    UIActionSheet* sheet = AlertPresenter::sharedPresenter()->shownActionSheets()[0].get();
    // Only the destructive button clears the target, so its index is asked of the sheet and not
    // assumed.
    sheet->tapButtonAtIndex(sheet->destructiveButtonIndex());
    EXPECT_EQ(map->selectedWaypoint(), nullptr);

    // With a target set, the nearby button asks before replacing it.
    map->setWaypoint(target);
    screen->nearbyButton()->customView()->touchEnded(CGPointMake(20, 20));
    ASSERT_EQ(AlertPresenter::sharedPresenter()->shownAlerts().size(), 1u);
    // Button 0 is the answer that keeps the target, as the check below confirms.
    AlertPresenter::sharedPresenter()->shownAlerts()[0]->tapButtonAtIndex(0);
    EXPECT_NE(map->selectedWaypoint(), nullptr) << "kept";
    // The map is shared with the tests that follow, so the target is removed here without going
    // through the question again.
    map->_clearAll();
    AlertPresenter::sharedPresenter()->reset();
}

TEST_F(MainViewControllerTest, TheWaypointsButtonOpensTheSelectorForTheMap)
{
    showMode(0);
    ASSERT_TRUE(screen->waypointsButton()->isEnabled());
    screen->waypointsButton()->customView()->touchEnded(CGPointMake(20, 20));
    POISelectorPaneController* selector = POISelectorPaneController::sharedPOIDatabase();
    // The selector holds its owner as a POISelectorOwner, so the map is converted to that base
    // before the pointers are compared.
    EXPECT_EQ(selector->owner(), static_cast<POISelectorOwner*>(GPSView::sharedView()));
    ASSERT_NE(selector->modalController(), nullptr);
    EXPECT_EQ(selector->modalController()->presentedViewController(), POISelectorPaneController::POISelector());
    EXPECT_EQ(POISelectorPaneController::POISelector()->modalPresentationStyle(), UIModalPresentationFormSheet);
    // Kept before the cancel, so that the check after it asks the controller that presented the
    // selector and does not depend on what the selector still remembers.
    UIViewController* presenter = selector->modalController();
    selector->cancel(nullptr);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

TEST_F(MainViewControllerTest, TheOtherProductsComeInAPopoverOnlyWhileTheyAreToBeShownAgain)
{
    showForPicture(0);
    // The refusal is tested first, while no popover is open; done after the other half, the check
    // for no visible popover would find the one just shown.
    BaseUserDefaults::standardUserDefaults(1)->setBoolForKey(false, BaseString::stringWithCString("showAdvertAgain"));
    screen->displayAdverts(nullptr);
    EXPECT_TRUE(UIPopoverController::visiblePopovers().empty());
    BaseUserDefaults::standardUserDefaults(1)->setBoolForKey(true, BaseString::stringWithCString("showAdvertAgain"));
    screen->displayAdverts(nullptr);
    ASSERT_NE(screen->advertPopOver(), nullptr);
    EXPECT_TRUE(screen->advertPopOver()->isPopoverVisible());
    EXPECT_EQ(screen->advertPopOver()->contentViewController(), GraphicalAdvertController::sharedController());
    EXPECT_EQ(screen->advertPopOver()->popoverContentSize(), CGSizeMake(320, 480));
    EXPECT_TRUE(GraphicalAdvertController::sharedController()->toolbar()->isHidden()) << "a popover needs no done button";
    EXPECT_TRUE(snapshot("shell-main-other-products-popover.png"));
}

TEST_F(MainViewControllerTest, TurningTheScreenClosesThePopoversAndLaysTheScreenOutAgain)
{
    showMode(1);
    screen->configurationButton()->customView()->touchEnded(CGPointMake(20, 20));
    // Asking whether the screen may turn is not a mere question here: the screen answers yes and
    // closes its popovers at the same time, before the turn moves the buttons they are anchored
    // at.
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(UIPopoverController::visiblePopovers().empty());
    // The status bar is turned before the screen is told, as the system does it, because the
    // layout reads the new orientation from there. The argument of the call below is the
    // orientation the screen came from.
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    screen->didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    EXPECT_EQ(mapScreenView()->frame(), CGRectMake(340, 44, 684, 704));
}

TEST_F(MainViewControllerTest, AThreeFingerSwipeLaysTheNotepadOverTheScreenAndATurnKeepsItOnTop)
{
    showForPicture(1);
    UIView* view = screen->view();
    // Driven as a real gesture, so the recogniser's direction and its three fingers are tested
    // too.
    ASSERT_TRUE(UIDriver::swipe(view, UISwipeGestureRecognizerDirectionLeft, 3));
    ScratchView* notepad = ScratchView::sharedViewWithFrame(view->bounds());
    // The last subview is drawn on top, so being last is what lying over the screen means here and
    // after the turn.
    EXPECT_EQ(view->subviews().back().get(), notepad);
    ASSERT_NE(notepad->currentLayer(), nullptr);
    // One stroke is drawn so that there is something to lose: after the second swipe and the turn,
    // the count of one at the end of those checks shows that it is still there.
    UITouchSet touches = UIDriver::touchDown(notepad, {{300, 300}});
    UIDriver::touchMove(touches, notepad, {{450, 380}});
    UIDriver::touchUp(touches);
    EXPECT_TRUE(snapshot("shell-main-notepad.png"));

    // Swiped again while shown: the same board stays.
    ScratchLayer* board = notepad->currentLayer();
    ASSERT_TRUE(UIDriver::swipe(view, UISwipeGestureRecognizerDirectionLeft, 3));
    EXPECT_EQ(notepad->currentLayer(), board);

    // Turning lays the modules out again and adds their views afresh, which would cover the
    // notepad if it were not brought back to the front. Its frame and its layer's have to follow
    // the new bounds as well.
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    screen->didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    EXPECT_EQ(view->subviews().back().get(), notepad) << "over the new layout";
    EXPECT_EQ(notepad->frame(), view->bounds());
    EXPECT_EQ(notepad->currentLayer()->frame(), notepad->bounds());
    EXPECT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);

    // The board leaves the screen only after a delay. The manual clock has to be current before
    // hideBoard, so that the delay is counted on it; moving it forward by exactly the delay and
    // running the loop once then removes the board without a real wait.
    ManualClock& clock = lastingManualClock();
    PlatformClock::setCurrent(&clock);
    notepad->hideBoard();
    clock.advance(ScratchView::kSwitchDelay);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(notepad->superview(), nullptr);
    // The clock is taken away again, or the tests that follow would run on a time that stands
    // still.
    PlatformClock::setCurrent(nullptr);
}

// A test that changes the window itself shows the main screen in one of its own.
class MainViewTest : public RootScreenTest {
protected:
    // Made anew for each test of this suite. It uses the same shared controller as the other
    // suite's screen, which does no harm because the test framework finishes one suite, tear-down
    // included, before it starts the next.
    MainScreen main;
};

TEST_F(MainViewTest, AnyViewAddedToTheWindowLeavesTheDimmingOverlayOnTop)
{
    UIDeviceProfile profile = UIDeviceProfile::tablet();
    // With no brightness control on the device, a brightness below 1 is shown by the overlay lying
    // in the window.
    profile.brightnessControl = false;
    UIDevice::currentDevice()->setProfile(profile);
    UINoEventView* overlay = UINoEventView::sharedView();
    overlay->setBrightness(0.5);
    // An ordinary addSubview would put the new view last and so above the dimming; the window has
    // to keep the overlay behind it in the list.
    main.window->addSubview(makeRef<UIView>(CGRectMake(0, 0, 10, 10)));
    EXPECT_EQ(main.window->subviews().back().get(), overlay);
    overlay->setBrightness(1);
    // Full brightness needs no dimming, so the overlay is taken out of the window and is not left
    // there transparent.
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(MainViewControllerTest, PicturesOfTheThreeModesShowTheMapTiles)
{
    struct Shot {
        long mode;
        UIInterfaceOrientation orientation;
        const char* file;
        // The default lets the shots without the 3D view leave this out.
        bool threeD = false;
    };
    const Shot shots[] = {
        {0, UIInterfaceOrientationPortrait, "shell-main-mode0.png"},
        {1, UIInterfaceOrientationPortrait, "shell-main-mode1.png"},
        {1, UIInterfaceOrientationLandscapeLeft, "shell-main-mode1-landscape.png"},
        {2, UIInterfaceOrientationLandscapeLeft, "shell-main-mode2-landscape.png"},
        {1, UIInterfaceOrientationPortrait, "shell-main-3d-mode1.png", true},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        // Written for each shot, false as well, since the layout takes the flag from the settings.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(shot.threeD),
                                                          nsString(MainViewController::k3DActiveKey));
        showForPicture(shot.mode, shot.orientation);
        std::unique_ptr<TestBitmap> picture = snapshot(shot.file);
        ASSERT_TRUE(picture);
        // The map's bounds in window coordinates, which are also the picture's pixels. With the 3D
        // view on, this is the small map beside it, so the share is measured there.
        const CGRect map = mapScreenView()->convertRectToView(mapScreenView()->bounds(), nullptr);
        // The share is not expected to reach 1, because the aircraft and whatever else is drawn
        // over the tiles cover some of the probes.
        EXPECT_GT(mapShare(*picture, map), 0.6) << "the package's tiles fill the map";
    }
}

TEST_F(MainViewControllerTest, TheMapDrawsTheWaypointsOfItsCacheOverTheTiles)
{
    // A VOR two nautical miles north of the aircraft: 60 points above it at
    // the scale of 30 points per mile, clear of the aircraft symbol.
    OneWaypointSearch search(10, 47 + 2.0 / 60, 8.5);
    PlatformWaypointsCache* cache = PlatformWaypointsCache::sharedCache();
    // Emptied before the first picture, so that no waypoint found earlier is already in it.
    cache->flushCache();
    showForPicture(0);
    GPSView* map = GPSView::sharedView();
    const CGPoint centre = map->convertPointToView(CGPointMake(CGRectGetMidX(map->bounds()), CGRectGetMidY(map->bounds())), nullptr);
    // A minute of latitude is a nautical mile, so 2/60 of a degree is two miles, and at 30 points
    // a mile the symbol lies 60 points away. North is up and y grows downwards, hence the minus.
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y) - 60;
    std::unique_ptr<TestBitmap> before = snapshot("shell-main-no-waypoint.png");
    ASSERT_TRUE(before);

    cache->setNearbySearch(&search);
    findNearbyWaypoints();
    auto* overlay = dynamic_cast<GeoGridOverlay*>(MapManager::sharedManager()->overlayGrid());
    ASSERT_NE(overlay, nullptr) << "the map manager drives the map's geo-grid";
    // The cells are rendered in the background: the wait ends when they are done, and only the
    // drain after it puts them on screen. The picture taken without both could still be the old
    // one.
    waitForRenders(overlay->grid());
    RootScreensEnvironment::drainTiles();  // the rendered cells reach their layers
    std::unique_ptr<TestBitmap> after = snapshot("shell-main-waypoint.png");
    // The map's waypoints are the run's database's again (none) for the tests after.
    cache->setNearbySearch(POISelectorPaneController::sharedPOIDatabase());
    // Emptied after the search has been changed back, so the VOR goes from the cache and cannot be
    // found again by the search that follows.
    cache->flushCache();
    findNearbyWaypoints();
    // Checked only after the cache has been put back: a failing assertion leaves the test at once,
    // and the cache would keep the address of a search that lives on this test's stack.
    ASSERT_TRUE(after);

    // The symbol changes the picture at its place, and the rest of its cell
    // stays clear.
    const PixelProbe was = before->pixels(), is = after->pixels();
    // Counts the pixels that differ between the two pictures in a box whose right and lower edges
    // are not included.
    auto changed = [&was, &is](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int j = y0; j < y1; ++j)
            for (int i = x0; i < x1; ++i)
                count += was.at(i, j) == is.at(i, j) ? 0 : 1;
        return count;
    };
    // The box around the symbol has 32 by 32 = 1024 pixels, of which more than 100 have to change,
    // too many for a stray dot.
    EXPECT_GT(changed(x - 16, y - 16, x + 16, y + 16), 100);
    // A strip 400 wide and 100 high that ends 100 points above the symbol. Not one pixel may
    // differ there, which shows that a rendered cell is transparent outside its symbols and that
    // the tiles beneath did not move between the pictures.
    EXPECT_EQ(changed(x - 200, y - 200, x + 200, y - 100), 0);
}

}  // namespace
