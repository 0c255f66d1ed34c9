/*
 * Checks where the bubble is placed and what a tap on the map opens. The placement tests call the
 * static functions directly, first with hand-made cases and then against a Python script over a
 * generated table. The fixture tests put a real map in a window, feed it symbols or touches and
 * look at the bubble, the card, the popover and the Morse notifications. They share one waypoint
 * card for the process, which the fixture installs and removes around each test. Without a call to
 * useDevice the map opens results in a popover, as on a tablet.
 */
#include "app/map/MapPopups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "app/map/MapHitTestSupport.h"
#include "app/testing/OwnServicesContext.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "app/map/WaypointOverlayController.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/PythonOracle.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIDriver.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

// The Morse notification as the audio cues hear it in the base library's centre.
class MorseListener : public BaseObject {
public:
    // Listens from construction on, so a test creates it just before the step whose Morse it wants
    // to count.
    MorseListener() { NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString("MORSE_PLAY_WAYPOINT")); }
    // Tests keep the listener on the stack, so it must leave the centre before its storage goes.
    ~MorseListener() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        auto* waypoint = dynamic_cast<BaseDictionary*>(data);
        BaseObject* identifier = waypoint ? waypoint->objectForCStringKey("waypoint_id") : nullptr;
        // Data of another kind is recorded as "?", so that an unexpected delivery shows up in the
        // comparison instead of going unnoticed.
        identifiers.push_back(identifier && hasClassName(identifier, "BaseString")
                                  ? static_cast<BaseString*>(identifier)->cString()
                                  : "?");
        return nullptr;
    }
    std::vector<std::string> identifiers;
};

// The map on a device, the one waypoint card on the application's services
// (its twilight held), and a scene of the test's own symbols.
class MapPopupsTest : public MapViewTest {
protected:
    MapPopupsTest()
    {
        // The members are built before this body runs, so the card can take the services and the
        // queue although they are declared further down.
        WaypointOverlayController::setSharedController(makeRef<WaypointOverlayController>(services.context, &queue));
    }
    ~MapPopupsTest() override
    {
        // The card refers to the services and the queue, which are destroyed after this body, so
        // it is let go first.
        WaypointOverlayController::setSharedController(nullptr);
        // The window outlives the test: the map leaves it, and with it its
        // pending redraw, which would otherwise read the test's hub once gone.
        map->removeFromSuperview();
        // Tests that do not call showMap have no parent.
        if (parent)
            parent->removeFromSuperview();
        harness.leave();
    }
    // The map in a screen-sized parent of the window, as its screen holds it.
    void showMap()
    {
        parent = makeRef<UIView>(UIScreen::mainScreen()->bounds());
        harness.window()->addSubview(parent);
        map->setFrame(parent->bounds());
        parent->addSubview(Ref<UIView>(map.get()));
    }
    // The same point serves as overlay-layer point and as touch point, so these tests need no
    // conversion between the two.
    void tap(const std::vector<HitSymbol>& symbols, CGPoint at, std::size_t notams = 0)
    {
        MapHitTester::Scene scene = plainHitScene(symbols, lock);
        if (notams)
            scene.notamsAround = [notams](double, double, double) { return hitNotes(notams); };
        map->popups().tapHitTest(scene, at, at);
    }
    WaypointOverlayController* card() { return WaypointOverlayController::sharedController(); }
    // A card without a waypoint gives an empty string, so a comparison fails instead of crashing.
    std::string cardIdentifier()
    {
        NSDictionary* shown = card()->theWaypoint();
        auto* text = shown ? dynamic_cast<NSString*>(shown->objectForKey(nsString("waypoint_id").get()).get()) : nullptr;
        return text ? text->text() : std::string();
    }

    // The bubble's rows draw the map's symbols, made once for the process:
    // from the committed pictures, whichever test makes them first.
    BundledImages images;
    OwnServicesContext services {*manager()};
    HeldQueue queue;
    std::mutex lock;
    Ref<UIView> parent;
};

// Gives the table to the script and returns all it prints. A failed run is reported with its
// output, but the caller goes on and then fails on its missing lines.
std::string runOracle(const std::string& table)
{
    TemporaryFolder folder {"hit-oracle"};
    // The temporary stream closes at the end of this statement, so the table is fully written
    // before the script opens it.
    std::ofstream(folder.file("table.txt")) << table;
    const PythonOracle::Answer answer = PythonOracle::runWithInput("app/map/testdata/hit_oracle.py", folder.file("table.txt"));
    EXPECT_EQ(answer.status, 0) << answer.output;
    return answer.output;
}

}  // namespace

TEST(MapPopupBubbleTest, TheSideWithTheFrameMostInsideTheMap)
{
    // A phone's map of 320 x 411 points; three rows make a 200 x 152 bubble.
    const CGRect view = CGRectMake(0, 0, 320, 411);
    struct Case {
        CGPoint click;
        std::size_t rows;
        int side;
        const char* why;
    };
    // The corner case is close. Above, the frame spans x 210 to 410 and y 249 to 401, of which 110
    // x 152 = 16720 is inside. To the left it spans x 106 to 306 and y 329 to 481, of which 200 x
    // 82 = 16400 is inside. In the one-row case the frames below and above both fit whole, and
    // side 0 is tried first.
    const Case cases[] = {
        {{160, 60}, 3, 0, "room below: below"},
        {{160, 400}, 3, 1, "near the bottom edge: above"},
        {{300, 200}, 3, 3, "near the right edge: to the left"},
        {{10, 200}, 3, 2, "near the left edge: to the right"},
        {{160, 205}, 1, 0, "inside whichever side: the earlier wins"},
        {{310, 405}, 3, 1, "bottom right corner: above keeps more than to the left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapPopupBubble::sideForClick(c.click, view, c.rows), c.side) << c.why;

    // Each frame keeps 4 points from its click. Above (160, 300), for example, the top is 300 -
    // 152 - 4 = 144 and the left edge 160 - 100 = 60.
    const CGRect frames[] = {MapPopupBubble::defaultRect({160, 100}, 0, 3), MapPopupBubble::defaultRect({160, 300}, 1, 3),
                             MapPopupBubble::defaultRect({60, 200}, 2, 3), MapPopupBubble::defaultRect({260, 200}, 3, 3)};
    const CGRect expected[] = {CGRectMake(60, 104, 200, 152), CGRectMake(60, 144, 200, 152),
                               CGRectMake(64, 124, 200, 152), CGRectMake(56, 124, 200, 152)};
    for (int side = 0; side < 4; ++side)
        EXPECT_TRUE(CGRectEqualToRect(frames[side], expected[side])) << side;
    EXPECT_TRUE(CGRectIsEmpty(MapPopupBubble::defaultRect({160, 100}, 4, 3)));

    // The constructor must use the same side for frame and arrow. Only the number of notes matters
    // here, as it sets the height.
    MapPopupBubble bubble({300, 200}, view, hitNotes(3));
    EXPECT_EQ(bubble.arrowSide(), 3);
    EXPECT_TRUE(CGRectEqualToRect(bubble.frame(), MapPopupBubble::defaultRect({300, 200}, 3, 3)));
}

// Shapely answers the same questions over a generated table: the symbols
// within 25 points of each tap, and the bubble's side for each click.
TEST(MapPopupBubbleTest, AgreesWithShapelyOverAGeneratedTable)
{
    if (!PythonOracle::hasModule("shapely"))
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it)";
    // The fixed seed repeats the same table from run to run, so a disagreement can be reproduced.
    std::mt19937 random(59);
    std::uniform_real_distribution<double> across(0, 320), down(0, 411), near(-30, 30);
    std::vector<HitSymbol> symbols;
    std::ostringstream table;
    // Seventeen significant digits bring a double back unchanged. With fewer, a tap close to the
    // 25-point limit could fall on different sides of it in the script and here.
    table.precision(17);
    for (int i = 0; i < 300; ++i) {
        symbols.push_back({"S" + std::to_string(i), across(random), down(random)});
        table << "S " << symbols.back().identifier << " " << symbols.back().x << " " << symbols.back().y << "\n";
    }
    std::vector<CGPoint> taps;
    for (int i = 0; i < 200; ++i) {
        // Half of them close to a symbol, so that the sets are seldom empty.
        const HitSymbol& s = symbols[static_cast<std::size_t>(i) % symbols.size()];
        // The offsets reach 30 points on each axis, beyond the 25-point radius, so taps near a
        // symbol include misses as well as hits.
        taps.push_back(i % 2 ? CGPointMake(across(random), down(random)) : CGPointMake(s.x + near(random), s.y + near(random)));
        // The stored values are written, so the script sees exactly the points that are tested
        // below.
        table << "T " << taps.back().x << " " << taps.back().y << "\n";
    }
    std::uniform_int_distribution<int> rowCounts(2, 9);
    std::vector<std::pair<CGPoint, int>> clicks;
    for (int i = 0; i < 200; ++i) {
        clicks.push_back({CGPointMake(across(random), down(random)), rowCounts(random)});
        // A click's line carries its row count and the size of the map, which must match the
        // bounds given to sideForClick below.
        table << "B " << clicks.back().first.x << " " << clicks.back().first.y << " " << clicks.back().second
              << " 320 411\n";
    }
    // The script answers in the order of the table, all taps before all clicks, so the two loops
    // below must read in that order too.
    std::istringstream answers(runOracle(table.str()));

    std::mutex lock;
    const MapHitTester::Scene scene = plainHitScene(symbols, lock);
    int nonEmpty = 0;
    for (const CGPoint& p : taps) {
        std::string line;
        ASSERT_TRUE(std::getline(answers, line));
        // Built in the script's own format, a letter and then the identifiers. Comparing whole
        // lines therefore checks the order of the results as well as the set.
        std::string mine = "T";
        const Ref<NSArray> results = MapHitTester::tapHitTest(scene, p).results;
        for (std::size_t i = 0; i < results->count(); ++i)
            mine += " " + static_cast<NSString*>(static_cast<NSDictionary*>(results->peekObjectAtIndex(i))
                                                     ->objectForKey(nsString("waypoint_id").get())
                                                     .get())
                              ->text();
        nonEmpty += results->count() > 0;
        EXPECT_EQ(mine, line) << p.x << ", " << p.y;
    }
    // Two sides that found nothing would also agree; this makes sure that over a quarter of the
    // 200 taps hit something.
    EXPECT_GT(nonEmpty, 50);
    // These answers continue in the same stream. A missing line stops the test instead of
    // comparing with an empty string.
    for (const auto& [click, rows] : clicks) {
        std::string line;
        ASSERT_TRUE(std::getline(answers, line));
        EXPECT_EQ("B " + std::to_string(MapPopupBubble::sideForClick(click, CGRectMake(0, 0, 320, 411),
                                                                     static_cast<std::size_t>(rows))),
                  line)
            << click.x << ", " << click.y << " rows " << rows;
    }
}

TEST_F(MapPopupsTest, SeveralResultsAreListedInABubbleWhoseRowOpensLater)
{
    showMap();
    // The symbols lie 2 and 8 points from the tap, so both are found. The two NOTAMs share one
    // row, which makes three rows.
    tap({{"LFBO", 400, 500}, {"TOU", 410, 500, 11}}, {402, 500}, 2);
    MapPopupBubble* bubble = map->waypointsPopOver();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->superview(), map.get());
    EXPECT_DOUBLE_EQ(bubble->frame().size.width, 200);
    EXPECT_DOUBLE_EQ(bubble->frame().size.height, 152) << "three rows";
    EXPECT_EQ(bubble->arrowSide(), 0);
    const std::string tree = UIDriver::viewTree(bubble);
    // The positions in the printed tree stand for the order of the rows. Checking the last one
    // first gives the whole tree in the message when it is missing.
    const std::size_t first = tree.find("\"LFBO\""), second = tree.find("\"TOU\""), last = tree.find("\"NOTAM\"");
    ASSERT_NE(last, std::string::npos) << tree;
    EXPECT_LT(first, second);
    EXPECT_LT(second, last) << "the NOTAMs after every waypoint";
    EXPECT_FALSE(map->waypointPopOver()) << "nothing opens until a row is chosen";
    // Later sublayers are drawn over earlier ones, so the bubble's layer has to be the last.
    EXPECT_EQ(map->layer()->sublayers().back().get(), bubble->layer()) << "over the map's drawn layers";
    harness.snapshot("map-popup-bubble.png");

    MorseListener morse;
    // Row 1 is TOU, whose type 11 lies in the range that plays Morse.
    UIDriver::selectRow(bubble->list(), 0, 1);
    EXPECT_FALSE(bubble->isShown());
    // The pick is set as soon as the row is chosen, while the popover still waits for the delay.
    ASSERT_TRUE(map->closestWaypoint());
    EXPECT_FALSE(map->waypointPopOver());
    // Running the loop lets the delayed call fire; 0.6 seconds is a little more than the 0.5 of
    // kChosenRowDelay.
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.6).get());
    ASSERT_TRUE(map->waypointPopOver()) << "the card, half a second later";
    EXPECT_TRUE(map->waypointPopOver()->isPopoverVisible());
    EXPECT_EQ(map->waypointPopOver()->contentViewController(), card());
    EXPECT_EQ(cardIdentifier(), "TOU");
    EXPECT_EQ(morse.identifiers, std::vector<std::string>{"TOU"}) << "a navaid's identifier in Morse";
}

// The bubble's fill is black at 60 %, so the black aircraft under it still
// reads black through it; its white halo tells above from below: dimmed to
// 40 % when the bubble covers it, white if the aircraft were painted over it.
TEST_F(MapPopupsTest, TheBubbleCoversTheAircraftUnderIt)
{
    showMap();
    tap({{"LFBO", 400, 500}, {"TOU", 410, 500, 11}}, {402, 500}, 2);
    MapPopupBubble* bubble = map->waypointsPopOver();
    ASSERT_TRUE(bubble);
    // The two pictures differ only in whether the bubble is hidden, so each pixel can be compared
    // with what lies beneath it.
    const std::unique_ptr<TestBitmap> covered = harness.snapshot("map-popup-bubble-over-aircraft.png", nullptr, 1);
    bubble->setHidden(true);
    const std::unique_ptr<TestBitmap> bare = harness.snapshot("map-popup-bubble-hidden.png", nullptr, 1);
    bubble->setHidden(false);
    ASSERT_TRUE(covered && bare);

    // The body's top margin, above the list and inside the rounded corners.
    const CGRect frame = bubble->frame();
    // Ten points are left out at either side for the rounded corners. The arrow is on the top
    // edge, since the bubble is below the finger, so the strip starts under its depth and ends
    // where the list's margin does.
    const int left = static_cast<int>(frame.origin.x) + 10, right = static_cast<int>(CGRectGetMaxX(frame)) - 10;
    const int top = static_cast<int>(frame.origin.y + UIPopupBubble::kArrowDepth) + 1;
    const int bottom = static_cast<int>(frame.origin.y + UIPopupBubble::kMargin);
    const PixelProbe over = covered->pixels(), under = bare->pixels();
    int halo = 0, body = 0, undimmed = 0;
    std::ostringstream first;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgba seen = over.at(x, y), below = under.at(x, y);
            // Near-white pixels count as halo and near-black ones as body, judged in the picture
            // without the bubble.
            halo += below.r > 250 && below.g > 250 && below.b > 250;
            body += below.r < 5 && below.g < 5 && below.b < 5;
            // Black at 60 % leaves 40 % of what is below: white 255 becomes 102 and black stays 0.
            // The tolerance of 2 allows for rounding. The counter rises only for pixels that fail,
            // and the first of them is kept for the message.
            if (std::abs(seen.r - 0.4 * below.r) > 2 && undimmed++ == 0)
                first << seen << " at " << x << ", " << y << " over " << below;
        }
    EXPECT_EQ(undimmed, 0) << "pixels not dimmed by the bubble, the first " << first.str();
    // Without halo pixels in the strip the dimming check would prove little, and an empty strip
    // would pass it.
    EXPECT_GT(halo, 0) << "the aircraft's halo runs under the probed strip";
    EXPECT_GT(body, 0) << "and its body";
}

TEST_F(MapPopupsTest, OneNavaidOpensTheCardOverThePhonesMapAndBothCentresHearItsMorse)
{
    // The device is chosen before the map is made again, so that the new map is built for the
    // phone.
    harness.useDevice(UIDeviceProfile::phone());
    makeMap();
    showMap();
    MorseListener morse;
    // Counts the same name in the platform's centre, while the listener above hears it in the base
    // library's.
    PlatformNotificationCounter platform({"MORSE_PLAY_WAYPOINT"});
    // TOU is 5 points away and FAR about 138, so there is a single result and it opens without a
    // bubble.
    tap({{"TOU", 100, 100, 11}, {"FAR", 200, 200}}, {105, 100});
    ASSERT_TRUE(map->overlayView());
    EXPECT_EQ(map->overlayView(), card()->view());
    EXPECT_EQ(map->overlayView()->superview(), parent.get()) << "over the map, in its parent";
    EXPECT_TRUE(CGRectEqualToRect(map->overlayView()->frame(), CGRectMake(0, 10, 320, 320)));
    EXPECT_NEAR(map->overlayView()->alpha(), 0.8, 1e-6);
    // The cast gives the map's address as an owner, which is the form in which the card stores it.
    EXPECT_EQ(card()->owner(), static_cast<WaypointOverlayOwner*>(map.get()));
    EXPECT_EQ(card()->editMode(), 0);
    EXPECT_EQ(cardIdentifier(), "TOU");
    EXPECT_EQ(morse.identifiers, std::vector<std::string>{"TOU"});
    EXPECT_EQ(platform.counts["MORSE_PLAY_WAYPOINT"], 1);

    // Open country: the card goes.
    tap({{"TOU", 100, 100, 11}}, {300, 300});
    EXPECT_FALSE(map->overlayView());
    // The shared card itself lives on; only its view has left the parent.
    EXPECT_FALSE(card()->view()->superview());
    EXPECT_EQ(morse.identifiers.size(), 1u) << "an aerodrome or nothing plays no Morse";
}

TEST_F(MapPopupsTest, WhileTheZoneSearchHoldsItsLockATapSkipsTheWaypointsAndAPanStillMovesTheMap)
{
    harness.useDevice(UIDeviceProfile::phone());
    makeMap();
    showMap();
    map->setFilteredMask(0xffffffff);
    const CGPoint finger = CGPointMake(160, 300);
    // The zero coordinates are placeholders until placeUnderFinger writes the real ones.
    Ref<NSMutableDictionary> airport = hitRecord({"LFMN", 0, 0, 1, 1000});
    // The map's record of the airport, put under the finger.
    auto placeUnderFinger = [&] {
        double longitude = 0, latitude = 0;
        // The finger is converted to the overlay layer first and then to longitude and latitude,
        // so the result depends on where the map is panned.
        map->lonLatForPoint(longitude, latitude, map->pointForTouchInOverlayLayer(finger));
        airport->setObject(NSNumber::numberWithDouble(longitude), nsString("waypoint_longitude"));
        airport->setObject(NSNumber::numberWithDouble(latitude), nsString("waypoint_latitude"));
    };
    placeUnderFinger();
    Ref<NSMutableArray> cached = NSMutableArray::arrayWithCapacity(1);
    // The array holds the record itself, not a copy, so later changes of its coordinates reach the
    // map without setting the cache again.
    cached->addObject(airport);
    map->setCachedNearbyWaypoints(cached);

    // The search's thread takes the lock, as a zone search does, and keeps it
    // until the main thread has tapped and panned.
    std::promise<void> taken, done;
    // A shared future can be copied into the thread's closure, which a plain future cannot.
    std::shared_future<void> finished = done.get_future().share();
    std::thread search([&lock = map->dbLock(), &taken, finished] {
        std::lock_guard<std::mutex> hold(lock);
        taken.set_value();
        finished.wait();
    });
    // Waits until the thread really holds the lock; otherwise the tap might come first and find
    // the lock free.
    taken.get_future().wait();
    // A tap that waited for the lock would hang here, because the thread gives it back only once
    // this one sets `done`.
    UIDriver::touchUp(UIDriver::touchDown(map.get(), {finger}));
    EXPECT_FALSE(map->overlayView()) << "the tap does not wait for the search: it skips the waypoints";
    const double longitude = map->currentPanLongitude(), latitude = map->currentPanLatitude();
    UITouchSet pan = UIDriver::touchDown(map.get(), {finger});
    // The finger goes up 100 points in steps from its start at y 300, far enough to count as a
    // pan.
    for (double y : {290.0, 260.0, 200.0})
        UIDriver::touchMove(pan, map.get(), {CGPointMake(160, y)});
    UIDriver::touchUp(pan);
    done.set_value();
    // Joined before the next ASSERT, which could leave the test early: destroying a thread that is
    // still joinable ends the process.
    search.join();
    EXPECT_TRUE(map->panned());
    EXPECT_TRUE(map->currentPanLongitude() != longitude || map->currentPanLatitude() != latitude)
        << "the pan needs no lock";
    EXPECT_FALSE(map->overlayView()) << "a pan opens nothing where it ends";

    // The lock given back, the same tap picks the airport; the map's record keeps what the pick strips and adds.
    placeUnderFinger();
    UIDriver::touchUp(UIDriver::touchDown(map.get(), {finger}));
    ASSERT_TRUE(map->overlayView());
    EXPECT_EQ(cardIdentifier(), "LFMN");
    // The pick works on its own copy: the record still has its id and has gained no distance.
    EXPECT_TRUE(airport->objectForKey(nsString("id").get()));
    EXPECT_FALSE(airport->objectForKey(nsString("distance").get()));
}

TEST_F(MapPopupsTest, InEditModeTheCardOffersWhatTheRouteAndTheWaypointAllow)
{
    showMap();
    map->setEditMode(true);
    Ref<NSMutableArray> route = NSMutableArray::arrayWithCapacity(1);
    // The route gets a record of its own with the same contents as the one presented, so the match
    // must go by value and not by identity.
    route->addObject(hitRecord({"WP1", 100, 100}));
    map->setFlightPlan(route);
    map->presentOverlayForWaypoint(hitRecord({"WP1", 100, 100}));
    // The edit bit and the in-route bit together.
    EXPECT_EQ(card()->editMode(), 3) << "in the route";
    Ref<NSMutableDictionary> temporary = hitRecord({"kUserWP", 100, 100, 3});
    temporary->setObject(NSNumber::numberWithBool(true), nsString("temporary"));
    map->presentOverlayForWaypoint(temporary);
    // The edit bit and the temporary bit; this waypoint differs from the route's only entry, so
    // the in-route bit stays clear.
    EXPECT_EQ(card()->editMode(), 5) << "temporary, not in the route";
    ASSERT_TRUE(map->waypointPopOver());
    EXPECT_TRUE(map->waypointPopOver()->isPopoverVisible());
    EXPECT_DOUBLE_EQ(map->waypointPopOver()->popoverContentSize().width, 320);
    map->waypointAction(card());
    // The popover object is still there after the action, only no longer visible.
    EXPECT_FALSE(map->waypointPopOver()->isPopoverVisible()) << "the card's action takes it down";
}

TEST_F(MapPopupsTest, AStationUnderTheFingerOpensItsWeatherScreen)
{
    showMap();
    std::vector<std::string> asked;
    Ref<UIViewController> weather = makeRef<UIViewController>();
    // The maker is kept for the whole process, yet it refers to this test's locals, which is why
    // it is cleared at the end.
    MapPopups::setWeatherScreens([&](const std::string& station) {
        asked.push_back(station);
        return weather;
    });
    // The waypoint is 18 points from the tap and would be within reach on its own.
    MapHitTester::Scene scene = plainHitScene({{"LFBO", 120, 100}}, lock);
    // The station's symbol is drawn 16 points right of and above its point.
    scene.stations = hitRecords({{"LFBO", 100 - 16, 100 + 16}});
    map->popups().tapHitTest(scene, {102, 100}, {102, 100});
    // Asked exactly once, with the station's identifier, and opened without a bubble: the tap came
    // to a single result.
    EXPECT_EQ(asked, std::vector<std::string>{"LFBO"});
    ASSERT_TRUE(map->waypointPopOver());
    EXPECT_EQ(map->waypointPopOver()->contentViewController(), weather.get());
    EXPECT_DOUBLE_EQ(map->waypointPopOver()->popoverContentSize().height, 320);
    EXPECT_FALSE(card()->theWaypoint()) << "no card for a station";
    MapPopups::setWeatherScreens(nullptr);
}
