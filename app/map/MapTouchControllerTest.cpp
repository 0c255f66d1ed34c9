/*
 * Drives a map view with simulated fingers and checks the centre, scale, angle, layer positions
 * and long-touch timer that result. The fixture places the map in a parent view with the aircraft
 * at a known fix, and its helpers put fingers down, move them and lift them. Many tests run a
 * table of cases on one map, so they set the scale and the panned or turned state again before
 * each case. Expected values are mostly worked out from the drag's points and the scale; the pan
 * of a turned map is compared with the external GeodSolve program, and that test is skipped where
 * the program is not installed.
 */
#include "app/map/MapTouchController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/map/MapViewTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIDriver.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180;

// The distance from north in either direction, 0 to 180: 350 and -10 both give 10. The second fmod
// is needed because the first keeps a negative sign.
double folded(double degrees)
{
    double d = std::fmod(std::fmod(degrees, 360) + 360, 360);
    return d > 180 ? 360 - d : d;
}

// The map of the tablet in a parent of the screen's size, following the
// aircraft at a valid fix.
class MapTouchTest : public MapViewTest {
protected:
    // The parent gives the replay bar a view to be placed in. The fix is needed because a touch on
    // a map that follows the aircraft takes its pan start from the last valid position.
    MapTouchTest()
    {
        parent = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
        parent->addSubview(map);
        flyAt(43.6, 7.2);
    }
    void flyAt(double latitude, double longitude)
    {
        fly({.latitude = latitude, .longitude = longitude, .horizontalAccuracy = 5, .verticalAccuracy = 7});
        map->updateDisplay(nullptr);
    }
    // One finger down at `from`, moved through `through` in turn, left on the glass.
    UITouchSet drag(CGPoint from, const std::vector<CGPoint>& through)
    {
        // The caller has to lift the returned finger; otherwise it stays in the controller's list
        // and the next touch counts as a second finger.
        UITouchSet finger = UIDriver::touchDown(map.get(), {from});
        EXPECT_EQ(finger.size(), 1u);
        for (CGPoint p : through)
            UIDriver::touchMove(finger, map.get(), {p});
        return finger;
    }
    // The tap count is what touchesEnded reads to tell a double tap from a single one.
    void tapAt(CGPoint point, long taps = 1) { UIDriver::touchUp(UIDriver::touchDown(map.get(), {point}, taps)); }
    // Fingers at `a` and `b` turned by `degrees` about `a`.
    static CGPoint turned(CGPoint a, CGPoint b, double degrees)
    {
        // The distance between the fingers does not change, so a move to the result twists without
        // pinching.
        const double t = degrees * kRadiansPerDegree, dx = b.x - a.x, dy = b.y - a.y;
        return CGPointMake(a.x + dx * std::cos(t) - dy * std::sin(t), a.y + dx * std::sin(t) + dy * std::cos(t));
    }
    MapTouchController& touches() { return map->touchController(); }

    Ref<UIView> parent;
};

TEST_F(MapTouchTest, PanningToAPlaceKeepsTheCentreWithinTheLimits)
{
    struct Case {
        double longitude, latitude, expectedLongitude, expectedLatitude;
    };
    // 89.5 is cut to 89, and 190 comes back as -170. Exactly 180 and -180 are inside the limits
    // and stay as they are.
    const Case cases[] = {
        {7.2, 43.6, 7.2, 43.6},     {7.2, 89.5, 7.2, 89},       {7.2, -95, 7.2, -89},
        {190, 10, -170, 10},        {-190, 10, 170, 10},        {180, 0, 180, 0},
        {-180, 0, -180, 0},         {550, 0, 190, 0},           // one correction, no loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.longitude) + ", " + std::to_string(c.latitude));
        // Cleared for each case, so that the check below shows this very call set it.
        map->setPanned(false);
        map->panToLon(c.longitude, c.latitude);
        EXPECT_TRUE(map->panned());
        EXPECT_DOUBLE_EQ(map->currentPanLongitude(), c.expectedLongitude);
        EXPECT_DOUBLE_EQ(map->currentPanLatitude(), c.expectedLatitude);
        EXPECT_EQ(map->commands().mapMode(), MapCommands::MapMode::panned);
    }
}

TEST_F(MapTouchTest, TheFirstMoveOnlyTakesTheMapOffTheAircraftThenTheFingerPansIt)
{
    const CGPoint start = CGPointMake(400, 600);
    // Two points of travel are enough to take the map off the aircraft, but they leave the centre
    // at the fix.
    UITouchSet finger = drag(start, {CGPointMake(398, 600)});
    EXPECT_TRUE(map->panned());
    EXPECT_DOUBLE_EQ(map->currentPanLongitude(), 7.2);
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 43.6);

    // Read after the first move, which shifts no layer, so it is the position the pan starts from.
    const CGPoint overlayAt = map->overlayLayer()->position();
    // The offsets are 100 and 80, counted from where the finger came down and so including the two
    // points of the first move.
    UIDriver::touchMove(finger, map.get(), {CGPointMake(300, 520)});
    const double s = map->currentScale();
    EXPECT_NEAR(map->currentPanLatitude(), 43.6 - 80 / s / 60, 1e-12) << "the finger up: the map goes south";
    EXPECT_NEAR(map->currentPanLongitude(), 7.2 + 100 / s / (std::cos(43.6 * kRadiansPerDegree) * 60), 1e-12);
    EXPECT_DOUBLE_EQ(map->overlayLayer()->position().x, overlayAt.x - 100) << "the drawn layers follow the finger";
    EXPECT_DOUBLE_EQ(map->navplanLayer()->position().y, overlayAt.y - 80);

    UIDriver::touchUp(finger);
    EXPECT_FALSE(map->zooming());
    // The lift ends the zooming state that the pan had set, and with it the layers are positioned
    // afresh.
    EXPECT_DOUBLE_EQ(map->overlayLayer()->position().x, overlayAt.x) << "the layers are put back for the redraw";
    EXPECT_DOUBLE_EQ(map->currentScaleFactor(), 1);
}

TEST_F(MapTouchTest, APanStopsAtLatitude89AndContinuesAcrossTheDateLine)
{
    struct Case {
        const char* name;
        double latitude, longitude;
        CGPoint to;
        double expectedLatitude, expectedLongitude;
    };
    const double s = MapState::kDefaultScale;
    // The date line cases lie on the equator, where the cosine is 1, so 200 points are simply 200
    // / s / 60 degrees. Finger down moves the map north, finger left moves it east.
    const Case cases[] = {
        {"north past 89", 88.9, 10, CGPointMake(400, 900), 89, 10},
        {"south past -89", -88.9, 10, CGPointMake(400, 300), -89, 10},
        {"east across the date line", 0, 179.95, CGPointMake(200, 600), 0, 179.95 + 200 / s / 60 - 360},
        {"west across the date line", 0, -179.95, CGPointMake(600, 600), 0, -179.95 - 200 / s / 60 + 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the map still panned, the touch would start from the last case's centre instead of
        // the new fix.
        map->setPanned(false);
        map->setCurrentScale(s);
        flyAt(c.latitude, c.longitude);
        // The move of one point is used up taking the map off the aircraft; the second is measured
        // from (400, 600) and does the panning.
        UITouchSet finger = drag(CGPointMake(400, 600), {CGPointMake(401, 600), c.to});
        UIDriver::touchUp(finger);
        EXPECT_NEAR(map->currentPanLatitude(), c.expectedLatitude, 1e-9);
        EXPECT_NEAR(map->currentPanLongitude(), c.expectedLongitude, 1e-9);
    }
}

TEST_F(MapTouchTest, ADragAlongTheTopStripZoomsWithinTheScaleLimits)
{
    struct Case {
        double scale, dx, expected;
    };
    // The factor is 1 + dx / 240: 240 doubles and -120 halves. 1000 would become 2000, and 2 would
    // fall to about 0.08, so those two end at the limits.
    const Case cases[] = {
        {17.4, 240, 34.8}, {17.4, -120, 8.7}, {1000, 240, MapState::kMaxScale}, {2, -230, MapState::kMinScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " by " + std::to_string(c.dx));
        map->setCurrentScale(c.scale);
        // The lifts are at x 490, 130 and 20, all outside the tap zones. Inside a zone, the step
        // from the starting scale would replace the dragged one.
        UITouchSet finger = drag(CGPointMake(250, 10), {CGPointMake(250 + c.dx, 12)});
        EXPECT_NEAR(map->currentScale(), c.expected, 1e-6);
        EXPECT_NEAR(map->currentScaleFactor(), c.expected / c.scale, 1e-6);
        EXPECT_TRUE(map->zooming());
        EXPECT_FALSE(map->panned()) << "the strip never pans";
        UIDriver::touchUp(finger);
        EXPECT_NEAR(map->currentScale(), c.expected, 1e-6) << "lifted away from the tap zones";
        EXPECT_FALSE(map->zooming());
        EXPECT_DOUBLE_EQ(map->currentScaleFactor(), 1);
    }
}

TEST_F(MapTouchTest, ThePinchScalesWithTheFingersWithinTheScaleLimits)
{
    struct Case {
        double scale, from, to, expected;
    };
    // The scale follows the ratio of the distances: 100 to 200 doubles it. 500 times 6 and 2
    // divided by 6 run past the limits.
    const Case cases[] = {
        {17.4, 100, 200, 34.8}, {17.4, 200, 100, 8.7}, {500, 100, 600, MapState::kMaxScale}, {2, 600, 100, MapState::kMinScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + ": " + std::to_string(c.from) + " to " + std::to_string(c.to));
        map->setCurrentScale(c.scale);
        UITouchSet fingers = UIDriver::touchDown(map.get(), {CGPointMake(100, 500), CGPointMake(100 + c.from, 500)});
        // The first finger stays put and the line between the two keeps its direction, so nothing
        // but the distance changes. One move is enough, as a pinch does not need the map to be
        // panned.
        UIDriver::touchMove(fingers, map.get(), {CGPointMake(100, 500), CGPointMake(100 + c.to, 500)});
        EXPECT_NEAR(map->currentScale(), c.expected, 1e-6);
        // Both fingers go up in one set, which touchesEnded does not treat as a tap.
        UIDriver::touchUp(fingers);
        EXPECT_NEAR(map->currentScale(), c.expected, 1e-6);
        EXPECT_FALSE(map->zooming());
    }
}

TEST_F(MapTouchTest, TheTapZonesAtTheTopEdgeStepTheScaleByOnePointOneFive)
{
    struct Case {
        const char* name;
        double scale;
        CGPoint at;
        long taps;
        double expected;
    };
    const double s = 17.4;
    // In a view 768 wide the zoom-out zone runs from 538 up to 568 and the zoom-in zone from 738
    // up to 768. The points lie at 553, 753, on the edge at 538, and at 668 between the zones; y
    // 31 is just below the strip of 30 points.
    const Case cases[] = {
        {"zoom out", s, CGPointMake(768 - 215, 10), 1, s / 1.15},
        {"zoom in", s, CGPointMake(768 - 15, 10), 1, s * 1.15},
        {"left edge of the zoom-out zone", s, CGPointMake(768 - 230, 0), 1, s / 1.15},
        {"between the zones", s, CGPointMake(768 - 100, 10), 1, s},
        {"below the zone", s, CGPointMake(768 - 15, 31), 1, s},
        {"zoom in at the largest scale", MapState::kMaxScale, CGPointMake(768 - 15, 10), 1, MapState::kMaxScale},
        {"zoom out at the smallest", MapState::kMinScale, CGPointMake(768 - 215, 10), 1, MapState::kMinScale},
        {"a double tap there is one step", s, CGPointMake(768 - 15, 10), 2, s * 1.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->setCurrentScale(c.scale);
        // Panned beforehand, so that a tap wrongly counted as double would show by bringing the
        // map back.
        map->panToLon(8, 44);
        tapAt(c.at, c.taps);
        EXPECT_NEAR(map->currentScale(), c.expected, 1e-5);
        EXPECT_TRUE(map->panned()) << "a tap at the top never brings the map back";
    }
}

TEST_F(MapTouchTest, ADoubleTapBelowTheTopBringsTheMapBackToTheAircraft)
{
    // Gives the double tap a pan to undo. The map was not turned, so the mode it returns to is
    // north up.
    map->panToLon(8, 44);
    tapAt(CGPointMake(400, 600), 2);
    EXPECT_FALSE(map->panned());
    EXPECT_EQ(map->commands().mapMode(), MapCommands::MapMode::northUp);
}

TEST_F(MapTouchTest, ADragOfMoreThanTenPointsStaysAPanWhenASecondFingerComesDown)
{
    struct Case {
        double travel;
        bool pinches;
    };
    // The limit is passed by more than 10 points: exactly 10 still lets the second finger pinch,
    // 20 does not.
    for (const Case& c : {Case {10, true}, Case {20, false}}) {
        SCOPED_TRACE(c.travel);
        map->setCurrentScale(17.4);
        // On a panned map the single move of the drag already pans, without a first move lost to
        // leaving the aircraft.
        map->setPanned(true);
        UITouchSet first = drag(CGPointMake(300, 500), {CGPointMake(300, 500 - c.travel)});
        UITouchSet second = UIDriver::touchDown(map.get(), {CGPointMake(500, 500)});
        // Both touches keep their identity and their order of arrival, which is how the controller
        // pairs them.
        UITouchSet both {first[0], second[0]};
        UIDriver::touchMove(both, map.get(), {CGPointMake(300, 500 - c.travel), CGPointMake(700, 500)});
        // Compared exactly on purpose: a refused pinch must not write the scale at all.
        EXPECT_EQ(map->currentScale() != 17.4, c.pinches);
        UIDriver::touchUp(both);
    }
}

TEST_F(MapTouchTest, TheFingerLeftAfterATwoFingerGestureMovesNothingUntilAllAreLifted)
{
    UITouchSet fingers = UIDriver::touchDown(map.get(), {CGPointMake(300, 500), CGPointMake(500, 500)});
    UIDriver::touchMove(fingers, map.get(), {CGPointMake(300, 500), CGPointMake(600, 500)});
    const double scale = map->currentScale();
    // One finger of the pair stays down, so the controller keeps the pair and the gesture is not
    // over.
    UIDriver::touchUp({fingers[1]});
    UITouchSet left {fingers[0]};
    UIDriver::touchMove(left, map.get(), {CGPointMake(200, 400)});
    // A second move is needed for the check: a first one could at most take the map off the
    // aircraft, and a pan would show from the second on.
    UIDriver::touchMove(left, map.get(), {CGPointMake(100, 300)});
    EXPECT_FALSE(map->panned());
    EXPECT_DOUBLE_EQ(map->currentScale(), scale);
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 43.6);
    UIDriver::touchUp(left);

    // Once lifted, a new finger pans again.
    UIDriver::touchUp(drag(CGPointMake(300, 500), {CGPointMake(300, 490), CGPointMake(300, 400)}));
    // The last lift cleared the remembered pair. The new finger moved up 100 points, so the centre
    // went south.
    EXPECT_TRUE(map->panned());
    EXPECT_LT(map->currentPanLatitude(), 43.6);
}

TEST_F(MapTouchTest, ATwistTurnsTheMapOnlyPastFiveDegreesAndStepsUnderNinety)
{
    setting("allowManualRotations", 1);
    map->updateUnits();
    const CGPoint a = CGPointMake(300, 500), b = CGPointMake(500, 500);
    UITouchSet fingers = UIDriver::touchDown(map.get(), {a, b});
    struct Step {
        double twist;
        bool panned, trackUp;
        double angle;
    };
    // The steps build on one another, with each twist counted from where the fingers came down.
    // The jump is judged against the map's last angle: 140 is 120 away from 20 and is ignored,
    // then 60 is 40 away from that same 20 and is taken.
    const Step steps[] = {
        {4, false, false, 0},    // too small: the map stays on the aircraft
        {10, true, true, 0},     // taken off the aircraft, not yet turned
        {20, true, true, 20},    // turned with the fingers
        {140, true, true, 20},   // a jump of 120 degrees is ignored
        {60, true, true, 60},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.twist);
        UIDriver::touchMove(fingers, map.get(), {a, turned(a, b, s.twist)});
        EXPECT_EQ(map->panned(), s.panned);
        EXPECT_EQ(map->rotable(), s.trackUp);
        // Folding accepts a turn in either direction and an angle just under 360 for 0. The
        // tolerance allows for the controller passing the finger positions on as floats.
        EXPECT_NEAR(folded(map->currentPanAngle()), s.angle, 1e-3);
    }
    UIDriver::touchUp(fingers);
}

TEST_F(MapTouchTest, WithoutManualRotationATwistNeverTurnsTheMap)
{
    setting("allowManualRotations", 0);
    map->updateUnits();
    // Once panned, the map would take a twist of 30 degrees if the setting allowed it, so the
    // setting alone is what holds it here.
    map->panToLon(7.2, 43.6);
    const CGPoint a = CGPointMake(300, 500), b = CGPointMake(500, 500);
    UITouchSet fingers = UIDriver::touchDown(map.get(), {a, b});
    UIDriver::touchMove(fingers, map.get(), {a, turned(a, b, 30)});
    EXPECT_FALSE(map->rotable());
    EXPECT_DOUBLE_EQ(map->currentPanAngle(), 0);
    UIDriver::touchUp(fingers);
}

TEST_F(MapTouchTest, TheTopThirtyFivePointsArmNoLongTouchAndBelowThirtyAFingerPans)
{
    struct Case {
        const char* name;
        double y;
        bool trackUp, panned;
        bool armed;
    };
    // 32 is below the zoom strip of 30 but still in the band of 35 that arms nothing. A turned map
    // arms the long touch only when it is also panned.
    const Case cases[] = {
        {"top strip", 10, false, false, false},
        {"between 30 and 35", 32, false, false, false},
        {"below", 36, false, false, true},
        {"turned with the aircraft", 300, true, false, false},
        {"turned and panned", 300, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->setRotable(c.trackUp);
        map->setPanned(c.panned);
        UITouchSet finger = UIDriver::touchDown(map.get(), {CGPointMake(400, c.y)});
        EXPECT_EQ(touches().longTouchArmed(), c.armed);
        UIDriver::touchUp(finger);
        EXPECT_FALSE(touches().longTouchArmed()) << "a lifted finger disarms it";
    }

    // The last case left the map turned and panned; the drag below needs it north up and on the
    // aircraft.
    map->setRotable(false);
    map->setPanned(false);
    const double scale = map->currentScale();
    UIDriver::touchUp(drag(CGPointMake(400, 32), {CGPointMake(400, 40), CGPointMake(400, 132)}));
    EXPECT_DOUBLE_EQ(map->currentScale(), scale) << "no strip zoom below 30 points";
    EXPECT_TRUE(map->panned());
    // The finger ends 100 points below where it came down, at 132 from 32, and the map goes north
    // by that much.
    EXPECT_NEAR(map->currentPanLatitude(), 43.6 + 100 / scale / 60, 1e-12);
}

TEST_F(MapTouchTest, AStillFingerFiresTheLongTouchAndAMovingOneDisarmsIt)
{
    std::vector<CGPoint> long_;
    std::vector<CGPoint> taps;
    // The functions refer to the two local vectors, and the map outlives them, so empty actions
    // are installed at the end.
    MapTouchController::Actions actions;
    actions.tap = [&](CGPoint p) { taps.push_back(p); };
    actions.longTouch = [&](CGPoint p) { long_.push_back(p); };
    touches().setActions(actions);
    UITouchSet still = UIDriver::touchDown(map.get(), {CGPointMake(384, 512)});
    // 1.2 s is just short of the delay of 1.25 and the further 0.1 takes the clock past it. The
    // loops run whatever is due before the result is read.
    sensors.clock.advance(1.2);
    while (sensors.loop->runOnce()) {
    }
    EXPECT_TRUE(long_.empty()) << "not before 1.25 s";
    sensors.clock.advance(0.1);
    while (sensors.loop->runOnce()) {
    }
    ASSERT_EQ(long_.size(), 1u);
    // The finger is at the view's middle, which falls on the middle of the layers' 1280-point
    // square.
    EXPECT_DOUBLE_EQ(long_[0].x, 640);
    EXPECT_DOUBLE_EQ(long_[0].y, 640);
    UIDriver::touchUp(still);
    ASSERT_EQ(taps.size(), 1u) << "the lift of a still finger is a tap";

    // The map is still on the aircraft, but the travel is checked before the first move returns,
    // so the timer is stopped all the same.
    UITouchSet moved = drag(CGPointMake(384, 512), {CGPointMake(384, 500)});
    EXPECT_FALSE(touches().longTouchArmed()) << "travelled 12 points";
    UIDriver::touchUp(moved);
    EXPECT_EQ(taps.size(), 1u) << "a pan is no tap";
    touches().setActions({});
}

TEST_F(MapTouchTest, ACancelledGestureLeavesNothingBehind)
{
    UITouchSet fingers = UIDriver::touchDown(map.get(), {CGPointMake(300, 500), CGPointMake(500, 500)});
    // Doubles the distance between the fingers, so there is a running zoom for the cancel to end.
    UIDriver::touchMove(fingers, map.get(), {CGPointMake(300, 500), CGPointMake(700, 500)});
    ASSERT_TRUE(map->zooming());
    UIDriver::touchCancel(fingers);
    EXPECT_FALSE(map->zooming());
    EXPECT_DOUBLE_EQ(map->currentScaleFactor(), 1);
    EXPECT_FALSE(map->manualMode());
    EXPECT_DOUBLE_EQ(touches().xDisplayOffset(), 0);

    // The pair is forgotten: one new finger pans.
    map->setPanned(true);
    UIDriver::touchUp(drag(CGPointMake(300, 500), {CGPointMake(300, 400)}));
    // Had the pair survived the cancel, the single finger would have been ignored and the latitude
    // would not have changed.
    EXPECT_LT(map->currentPanLatitude(), 43.6);
}

TEST_F(MapTouchTest, ATouchTakesTheReplayBarOffTheScreenAndItsButtonBringsItBack)
{
    auto bar = makeRef<UIView>(CGRectMake(0, 0, 320, 44));
    MapCommands::Outside outside;
    // Captures the local bar by reference, so the functions are replaced by empty ones before the
    // test returns.
    outside.replayToolbar = [&] { return bar.get(); };
    MapCommands::install(outside);
    map->buildControlButtons();
    map->displayReplayToolbar(nullptr);
    map->updatePlayerButton();
    ASSERT_EQ(bar->superview(), parent.get());

    // The bar goes at the touch down, wherever on the map the finger lands.
    tapAt(CGPointMake(400, 600));
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_FALSE(map->playerButton()->isHidden()) << "the replay still runs";
    map->playerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(bar->superview(), parent.get());
    MapCommands::install({});
}

TEST_F(MapTouchTest, ATouchConvertsIntoTheDrawnLayersTurnedWithTheMap)
{
    struct Case {
        bool trackUp;
        double angle;
        CGPoint at, expected;
    };
    // The layers are a square of the view's diagonal (1280) about the view's centre.
    const Case cases[] = {
        {false, 0, CGPointMake(384, 512), CGPointMake(640, 640)},
        {false, 90, CGPointMake(0, 0), CGPointMake(256, 128)},
        {true, 90, CGPointMake(484, 512), CGPointMake(640, 740)},  // east up: right of the aircraft is south
        {true, 180, CGPointMake(384, 412), CGPointMake(640, 740)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackUp) + " " + std::to_string(c.angle));
        map->setRotable(c.trackUp);
        map->state()->setAngle(c.angle);
        const CGPoint p = map->pointForTouchInOverlayLayer(c.at);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9);
        EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    }
}

TEST_F(MapTouchTest, TheVisibleAreaIsTheViewsClosedOutlineInPositions)
{
    map->setRotable(true);
    // An oblique angle, so that no side of the outline lies along an axis and a missing rotation
    // would show.
    map->state()->setAngle(30);
    map->updatePathForVisibleRegionInOverlay();
    const std::vector<CGPoint>& region = touches().visibleRegion();
    const std::vector<double> area = map->viewVisibleArea();
    ASSERT_EQ(region.size(), 5u);
    ASSERT_EQ(area.size(), 10u);
    // Exact equality holds because the first corner is converted twice from the same numbers.
    EXPECT_EQ(region.front(), region.back());
    EXPECT_DOUBLE_EQ(area[0], area[8]);
    EXPECT_DOUBLE_EQ(area[1], area[9]);
    // A round trip: each position, longitude first, is projected back and must land on the
    // matching corner of the outline within a thousandth of a point.
    for (std::size_t i = 0; i < 5; ++i) {
        const CGPoint p = map->pointForLon(area[2 * i], area[2 * i + 1]);
        EXPECT_NEAR(p.x, region[i].x, 1e-3) << i;
        EXPECT_NEAR(p.y, region[i].y, 1e-3) << i;
    }
    // The outline's opposite corners are the view's diagonal apart.
    EXPECT_NEAR(std::hypot(region[0].x - region[2].x, region[0].y - region[2].y), 1280, 1e-6);
}

// ---- the turned pan against GeographicLib's geodesics on the map's sphere

std::string geodSolve()
{
    // Returns the first path that exists; an empty result makes the test skip.
    for (const char* path : {"/usr/bin/GeodSolve", "/usr/local/bin/GeodSolve"})
        if (std::filesystem::exists(path))
            return path;
    return {};
}

// The sphere of the map's great-circle distances and bearings.
constexpr double kEarthRadius = 6372797.560856;

// The sphere the shared geodesy lays a distance out on: the meridian's
// radius of curvature at the start (WGS 84's eccentricity about that radius).
double layingOutRadius(double latitude)
{
    // At latitude 43.6 this comes to about 6360 km, some 12 km less than kEarthRadius. That is
    // enough to matter at the tolerance used, so the expected point cannot be laid out on the
    // other sphere.
    constexpr double e2 = 0.00669437999014;
    const double s = std::sin(latitude * kRadiansPerDegree);
    return kEarthRadius * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
}

// One line of numbers in, one line of numbers out, on a sphere of the radius.
std::vector<double> solve(const std::string& tool, double radius, const std::string& arguments, const std::string& input)
{
    char sphere[64];
    // The flattening of 0 makes the ellipsoid a sphere, and 12 asks for the extra digits that the
    // comparison needs.
    std::snprintf(sphere, sizeof sphere, " -e %.6f 0 -p 12 ", radius);
    const std::string command = "echo " + input + " | " + tool + sphere + arguments;
    std::vector<double> numbers;
    std::istringstream output(ShellCommand::outputOf(command));
    // Reading stops at the first thing that is not a number. If the tool fails, the result is
    // short or empty, and the callers check its size before using it.
    for (double value = 0; output >> value;)
        numbers.push_back(value);
    return numbers;
}

TEST_F(MapTouchTest, ATurnedMapPansAlongTheGeodesicTurnedWithIt)
{
    const std::string tool = geodSolve();
    if (tool.empty())
        GTEST_SKIP() << "GeodSolve (Debian geographiclib-tools) is not installed";
    struct Case {
        double angle, dx, dy;
    };
    const Case cases[] = {{37, 50, 80}, {90, -120, 10}, {200, 30, -160}, {300, -70, -70}};
    const double lon0 = 7.2, lat0 = 43.6, s = 17.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.angle) + ": " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
        map->setCurrentScale(s);
        map->setRotable(true);
        // Panning first lets the single move of the drag pan at once, from exactly this centre.
        map->panToLon(lon0, lat0);
        map->state()->setAngle(c.angle);
        const CGPoint from = CGPointMake(400, 600);
        UITouchSet finger = drag(from, {CGPointMake(from.x + c.dx, from.y + c.dy)});
        // The signs are the reverse of the controller's, whose offsets are start minus present:
        // here a positive dy, the finger going down, raises the latitude.
        const double latitude = lat0 + c.dy / s / 60;
        const double longitude = lon0 - c.dx / s / (std::cos(lat0 * kRadiansPerDegree) * 60);
        char line[200];
        std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f", lat0, lon0, latitude, longitude);
        // The inverse problem prints the bearing at the start, the bearing at the end and the
        // distance, so the entries used are the first and the third.
        const std::vector<double> inverse = solve(tool, kEarthRadius, "-i", line);
        ASSERT_EQ(inverse.size(), 3u);
        // The tool gives bearings from -180 to 180, while whole degrees have to be cut from a
        // value between 0 and 360.
        const double bearing = std::fmod(inverse[0] + 360, 360);
        // Near a whole degree, a tiny difference between the two computations could cut to
        // neighbouring degrees and move the expected point.
        ASSERT_GT(bearing - std::floor(bearing), 1e-6) << "a bearing on a whole degree is no fixture";
        // Cut to whole degrees as the controller does: in the second case a bearing a little over
        // 85 plus the angle 90 gives 175.
        const int turned = (static_cast<int>(bearing) + static_cast<int>(c.angle)) % 360;
        std::snprintf(line, sizeof line, "%.12f %.12f %d %.6f", lat0, lon0, turned, inverse[2]);
        // The direct problem prints latitude, longitude and end bearing for the point reached.
        const std::vector<double> direct = solve(tool, layingOutRadius(lat0), "", line);
        ASSERT_EQ(direct.size(), 3u);
        // 1e-7 of a degree is about a centimetre on the ground.
        EXPECT_NEAR(map->currentPanLatitude(), direct[0], 1e-7);
        EXPECT_NEAR(map->currentPanLongitude(), direct[1], 1e-7);
        UIDriver::touchUp(finger);
    }
}

}  // namespace

TEST_F(MapTouchTest, ATapPicksWhatLiesUnderTheFingerAndAPanMovesTheCrosshairReadOut)
{
    // The aerodrome under the aircraft, drawn at the view's middle while the
    // map follows it north up; another one far off.
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(2);
    for (auto [identifier, latitude, longitude] : {std::tuple {"LFMN", 43.6, 7.2}, std::tuple {"LFMD", 43.5, 6.9}}) {
        // A mutable copy, because the type and the weight still have to be added.
        Ref<NSMutableDictionary> aerodrome = NSMutableDictionary::dictionaryWithDictionary(
            waypoint(identifier, latitude, longitude).get());
        aerodrome->setObject(NSNumber::numberWithLongLong(1), nsString("waypoint_type"));
        aerodrome->setObject(NSNumber::numberWithDouble(100), nsString("weight"));
        nearby->addObject(aerodrome);
    }
    map->setCachedNearbyWaypoints(nearby);
    const CGPoint middle = CGPointMake(map->bounds().size.width / 2, map->bounds().size.height / 2);
    tapAt(middle);
    // The lift clears the closest waypoint before it runs the tap, so what is found here was
    // picked by this tap.
    ASSERT_NE(map->closestWaypoint(), nullptr);
    EXPECT_EQ(textOf(dynamic_cast<NSString*>(map->closestWaypoint()->objectForKey(nsString("waypoint_id").get()).get())),
              "LFMN");

    // Comes before the drag because a pan refreshes the read-out only while the crosshair is on.
    map->enableAddPointMode();
    // The first point takes the map off the aircraft; the second pans it by 60 and 80 points from
    // the middle.
    UIDriver::touchUp(drag(middle, {CGPointMake(middle.x + 5, middle.y + 5), CGPointMake(middle.x + 60, middle.y + 80)}));
    ASSERT_TRUE(map->panned());
    EXPECT_EQ(textOf(map->crosshair().latitudeLabel()->text()),
              manager()->formattedCoordinates(map->currentPanLatitude(), false));
    EXPECT_EQ(textOf(map->crosshair().longitudeLabel()->text()),
              manager()->formattedCoordinates(map->currentPanLongitude(), true));
    // Rules out that the labels agree merely because the centre did not move.
    EXPECT_NE(map->currentPanLatitude(), 43.6);
}
