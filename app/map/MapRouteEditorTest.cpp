/*
 * Checks route editing mostly through the map view, as a finger or a button reaches it. Tests
 * place a route or direct-to ends around one fixed position, act on the map, and then read back
 * the active plan's legs, the overlay's list, the shown sheets or the drawn pixels. The fixture
 * hangs the map in a parent view, because the banner and the phone toolbar are added beside the
 * map, not inside it. Its destructor leaves edit mode and resets the shared alert presenter so
 * that one test's state does not reach the next.
 */
#include "app/map/MapRouteEditor.h"

#include "app/map/EditActionsToolbarController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/map/MapOverlayTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "app/map/WaypointOverlayController.h"
#include "app/navplan/ActiveRoute.h"
#include "kit/ui/VectorStripedView.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"

namespace {

// The centre that positions are offset from, in degrees. Here 0.05 degrees of longitude is about 4
// km, and 0.05 of latitude about 5.6 km.
constexpr double kLat = 43.6, kLon = 7.2;

// A null waypoint, a missing identifier and one that is not a string give "none", so a failed
// expectation prints a name instead of crashing.
std::string identifierOf(const NSDictionary* waypoint)
{
    auto* identifier = waypoint ? dynamic_cast<NSString*>(
                                      waypoint->objectForKey(NSString::stringWithUTF8String("waypoint_id").get()).get())
                                : nullptr;
    return identifier ? identifier->text() : "none";
}

// The waypoint must not be null. A missing number gives NAN, which fails an equality or nearness
// check instead of passing as zero.
double numberOf(const NSDictionary* waypoint, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(waypoint->objectForKey(NSString::stringWithUTF8String(key).get()).get());
    return number ? number->doubleValue() : NAN;
}

// The limits leave a little room around full magenta, but a half-transparent edge pixel does not
// count.
bool isMagenta(Rgba p) { return p.a > 230 && p.r > 230 && p.g < 30 && p.b > 230; }

// The map in a parent of the tablet's screen, centred on a fixed place at a
// fixed scale, over a route of its own.
class MapRouteEditorTest : public MapViewTest {
protected:
    MapRouteEditorTest()
    {
        parent = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
        // The map needs a superview before edit mode is entered, because the banner is sized from
        // it and added to it.
        parent->addSubview(map);
        AlertPresenter::sharedPresenter()->reset();
        fly({.latitude = kLat, .longitude = kLon, .horizontalAccuracy = 5, .verticalAccuracy = 7});
        // With pan and scale pinned, a given offset in points stands for the same ground distance
        // from test to test.
        map->setCurrentPan(kLon, kLat);
        map->setCurrentScale(10);
    }
    ~MapRouteEditorTest() override
    {
        // Takes the banner down and shows the panel again if a test ended in edit mode.
        map->enterEditMode(false);
        AlertPresenter::sharedPresenter()->reset();
    }
    MapRouteEditor& editor() { return map->routeEditor(); }
    // The route of these points made the active plan.
    void route(std::vector<Ref<NSDictionary>> points)
    {
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(points.size());
        for (Ref<NSDictionary>& point : points)
            list->addObject(point);
        // The editor copies the points into an array of its own, so later edits show in
        // map->flightPlan() and not in this list.
        map->setFlightPlan(list);
    }
    // The overlay-layer point of a position, moved by (dx, dy).
    CGPoint at(double latitude, double longitude, double dx = 0, double dy = 0)
    {
        // pointForLon takes longitude first, while this helper takes latitude first like
        // waypoint().
        const CGPoint p = map->pointForLon(longitude, latitude);
        return CGPointMake(p.x + dx, p.y + dy);
    }
    // The direct-to ends as the route drawing makes them.
    Ref<NSMutableArray> directTo(double originLat, double originLon, double targetLat, double targetLon)
    {
        Ref<NSMutableArray> ends = NSMutableArray::arrayWithCapacity(2);
        // Both ends are temporary waypoints, so a grab hands back these very objects and the tests
        // can compare pointers.
        ends->addObject(map->makeTempWaypointAtLon(originLon, originLat));
        ends->addObject(map->makeTempWaypointAtLon(targetLon, targetLat));
        map->overlay().setDirectToPoints(ends);
        return ends;
    }
    std::vector<Ref<UIActionSheet>> sheets() { return AlertPresenter::sharedPresenter()->shownActionSheets(); }
    std::vector<std::string> routeIdentifiers()
    {
        std::vector<std::string> ids;
        // Without a plan the loop does not run and the result is an empty list.
        for (std::size_t i = 0; map->flightPlan() && i < map->flightPlan()->count(); ++i)
            ids.push_back(identifierOf(static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(i))));
        return ids;
    }

    // The banner and the phone's toolbar are expected among this view's children.
    Ref<UIView> parent;
};

TEST_F(MapRouteEditorTest, AFingerGrabsAPointWithin25PointsAndTheGrabbedPointTurnsTemporaryOnce)
{
    route({waypoint("LFMN", kLat, kLon + 0.05)});
    map->enterEditMode(true);
    // The limit itself belongs to the grab: 25 points either side still takes the point, 25.01
    // does not.
    const struct {
        double dx;
        bool grabbed;
    } cases[] = {{0, true}, {25, true}, {-25, true}, {25.01, false}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        // The route is set afresh for each case, since a successful grab has already swapped LFMN
        // for a temporary waypoint.
        route({waypoint("LFMN", kLat, kLon + 0.05)});
        Ref<NSDictionary> grabbed = map->navplanPointForTouch(at(kLat, kLon + 0.05, c.dx));
        EXPECT_EQ(static_cast<bool>(grabbed), c.grabbed);
        NSDictionary* inRoute = static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(0));
        // A miss must leave the route untouched, so the database point is still there under its
        // own name.
        if (!c.grabbed) {
            EXPECT_EQ(identifierOf(inRoute), "LFMN");
            continue;
        }
        // The route holds the temporary waypoint now, at the same place.
        EXPECT_EQ(inRoute, grabbed.get());
        EXPECT_EQ(identifierOf(grabbed.get()), localizedText("kUserWP"));
        EXPECT_EQ(numberOf(grabbed.get(), "waypoint_type"), 3);
        EXPECT_EQ(numberOf(grabbed.get(), "temporary"), 1);
        EXPECT_DOUBLE_EQ(numberOf(grabbed.get(), "waypoint_latitude"), kLat);
        EXPECT_DOUBLE_EQ(numberOf(grabbed.get(), "waypoint_longitude"), kLon + 0.05);
        // Grabbed again: the same temporary waypoint, not a new one.
        EXPECT_EQ(map->navplanPointForTouch(at(kLat, kLon + 0.05, c.dx)).get(), grabbed.get());
        // The grabs replaced the point in its slot; neither of them appended one.
        EXPECT_EQ(map->flightPlan()->count(), 1u);
    }
}

TEST_F(MapRouteEditorTest, OfPointsAtTheSameDistanceTheEarliestIsGrabbedRoutePointsBeforeDirectToEnds)
{
    // Two route points 10 points either side of the finger, a direct-to end under both.
    const CGPoint finger = at(kLat, kLon);
    // lonLatForPoint fills longitude first, then latitude.
    double westLon = 0, westLat = 0, eastLon = 0, eastLat = 0;
    map->lonLatForPoint(westLon, westLat, CGPointMake(finger.x - 10, finger.y));
    map->lonLatForPoint(eastLon, eastLat, CGPointMake(finger.x + 10, finger.y));
    // EAST comes first in the route but WEST comes first among the ends, so the identity of the
    // grabbed point tells whether list order or side decided.
    route({waypoint("EAST", eastLat, eastLon), waypoint("WEST", westLat, westLon)});
    // The ends lie on the same two places, which puts four candidates 10 points from the finger.
    Ref<NSMutableArray> ends = directTo(westLat, westLon, eastLat, eastLon);
    map->enterEditMode(true);
    Ref<NSDictionary> grabbed = map->navplanPointForTouch(finger);
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(map->flightPlan()->peekObjectAtIndex(0), grabbed.get()) << "the first route point";
    // Only the grabbed slot changes; the other route point keeps its database record.
    EXPECT_EQ(identifierOf(static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(1))), "WEST");

    // Outside edit mode only the direct-to ends can be grabbed: its origin comes first.
    map->enterEditMode(false);
    directTo(westLat, westLon, eastLat, eastLon);
    // Outside edit mode the route is not searched. Both ends are 10 points away and the first one
    // wins, handed back as it is because it is temporary already.
    Ref<NSDictionary> end = map->navplanPointForTouch(finger);
    EXPECT_EQ(end.get(), map->overlay().directToPoints()->peekObjectAtIndex(0));
}

TEST_F(MapRouteEditorTest, ATemporaryWaypointOverGroundWithoutTerrainHasElevationZero)
{
    // The arguments are longitude, then latitude: 30 degrees west, 10 degrees north, in the open
    // Atlantic.
    Ref<NSDictionary> made = map->makeTempWaypointAtLon(-30, 10);
    EXPECT_EQ(numberOf(made.get(), "waypoint_elevation"), 0);
    EXPECT_EQ(numberOf(made.get(), "waypoint_type"), 3);
    EXPECT_EQ(identifierOf(made.get()), localizedText("kUserWP"));
}

TEST_F(MapRouteEditorTest, LeavingEditModeMakesAnAerodromeWithin200MetresOfTheMovedTargetTheTarget)
{
    // The aerodrome straight north of the moved target, at the distance of the case.
    const double aerodromeLat = kLat + 0.2, aerodromeLon = kLon;
    editor().setDatabaseLookup([&](const NSDictionary* w, double& distance) {
        distance = GeoUtilities::distanceBetween(numberOf(w, "waypoint_latitude"), numberOf(w, "waypoint_longitude"),
                                                 aerodromeLat, aerodromeLon);
        return Ref<NSMutableDictionary>(static_cast<NSMutableDictionary*>(
            waypoint("LFMD", aerodromeLat, aerodromeLon).get()));
    });
    // One distance on either side of the limit: 150 metres takes the aerodrome, 250 keeps the user
    // waypoint.
    for (const auto& [metres, expected] : {std::pair {150.0, "LFMD"}, std::pair {250.0, "kUserWP"}}) {
        SCOPED_TRACE(metres);
        map->setWaypoint(waypoint("TGT", kLat + 0.1, kLon));
        map->enterEditMode(true);
        directTo(kLat, kLon, kLat + 0.1, kLon);
        NSDictionary* target = static_cast<NSDictionary*>(map->overlay().directToPoints()->peekObjectAtIndex(1));
        // Dragged to its place south of the aerodrome.
        map->routeEditor().dragEditingWaypoint(target, at(aerodromeLat - metres / 1852 / 60, aerodromeLon));
        EXPECT_NEAR(map->referenceLat(), aerodromeLat - metres / 1852 / 60, 1e-4) << "the leg's end moves with it";
        // No route is set in this test, so leaving edit mode takes the target from the direct-to
        // list.
        map->enterEditMode(false);
        // The user waypoint's name is localised, so its key is translated before comparing; "LFMD"
        // is compared as written.
        const std::string wanted = std::string(expected) == "kUserWP" ? localizedText("kUserWP") : expected;
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), wanted);
    }
}

TEST_F(MapRouteEditorTest, ALongTouchOnTwoWaypointsListsThemAndOnAnEmptyPlaceOffersANewWaypoint)
{
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(2);
    // The two waypoints are 0.0005 degrees of longitude apart, about 40 metres here, so one finger
    // covers both.
    nearby->addObject(nearbyWaypoint("LFMN", 1, kLat, kLon + 0.01));
    nearby->addObject(nearbyWaypoint("NIZ", 11, kLat, kLon + 0.0105));
    map->setCachedNearbyWaypoints(nearby);
    map->routeEditor().createWaypointLongTouch(at(kLat, kLon + 0.01));
    EXPECT_TRUE(map->waypointsPopOver()) << "the bubble lists both";
    EXPECT_TRUE(sheets().empty()) << "no new-waypoint sheet";
    // The list of results ends the long touch early, before a temporary waypoint is made.
    EXPECT_FALSE(map->temporaryWaypoint());

    // In edit mode the empty place is offered for the route; taking it starts a plan.
    map->enterEditMode(true);
    // 0.2 degrees north is some 22 km from both cached waypoints, so the touch finds nothing
    // there.
    map->routeEditor().createWaypointLongTouch(at(kLat + 0.2, kLon));
    ASSERT_EQ(sheets().size(), 1u);
    UIActionSheet* sheet = sheets().back().get();
    EXPECT_EQ(sheet->buttonTitleAtIndex(0)->text(), localizedText("kAddToRoute"));
    EXPECT_NE(sheet->title()->text().find("New waypoint at "), std::string::npos) << sheet->title()->text();
    ASSERT_TRUE(map->temporaryWaypoint());
    // Button 0 is the one just checked to add to the route. With no plan active, the added point
    // has to start one.
    map->actionSheet_clickedButtonAtIndex(sheet, 0);
    EXPECT_EQ(routeIdentifiers(), std::vector<std::string> {localizedText("kUserWP")});
    // The place comes back from a screen point, so the check allows about 110 metres of latitude.
    EXPECT_NEAR(numberOf(static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(0)), "waypoint_latitude"),
                kLat + 0.2, 1e-3);
    // The sheet's answer uses up the temporary waypoint; it now lives on in the route alone.
    EXPECT_FALSE(map->temporaryWaypoint());
}

TEST_F(MapRouteEditorTest, TheNewWaypointTitleGivesTheBearingInThreeDigitsWithADegreeSign)
{
    // 5.9 and 45.5 show that the fraction is cut off and not rounded: 005 and 045, not 006 and
    // 046.
    const struct {
        double bearing;
        const char* text;
    } cases[] = {{270, "270\u00b0"}, {5.9, "005\u00b0"}, {45.5, "045\u00b0"}};
    setting("mapMode", 1);  // true north
    map->updateUnits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double radians = c.bearing * M_PI / 180, metres = 5000;
        // Steps 5000 metres along the bearing on a locally flat grid. For 270 the latitude stays
        // put and the longitude falls by about 0.062 degrees.
        const double latitude = kLat + std::cos(radians) * metres / 1852 / 60;
        // A degree of longitude shrinks with the cosine of the latitude, about 0.72 here, so the
        // eastward step is divided by it.
        const double longitude = kLon + std::sin(radians) * metres / 1852 / 60 / std::cos(kLat * M_PI / 180);
        const std::string title = map->routeEditor().newWaypointTitle(longitude, latitude)->text();
        // The spaces around the text make sure that the whole number was matched, not the tail of
        // a longer one.
        EXPECT_NE(title.find(std::string(" ") + c.text + " "), std::string::npos) << title;
    }
}

TEST_F(MapRouteEditorTest, APickedWaypointIsAddedToOrRemovedFromTheRouteByTheCardsCode)
{
    // Without a shared controller the card's code is 0, so the choice is added only because it
    // comes from the search pane.
    WaypointOverlayController::setSharedController(nullptr);
    // LFMN stands at both ends of the route so that the search's start index makes a difference
    // further down.
    route({waypoint("LFMN", kLat, kLon), waypoint("NIZ", kLat + 0.1, kLon), waypoint("LFMN", kLat, kLon)});
    map->enterEditMode(true);
    directTo(kLat, kLon, kLat + 0.3, kLon + 0.3);
    // The search pane's choice goes to the end; the direct-to ends are dropped, not added.
    map->takeSelectedWaypoint(
        Ref<NSMutableDictionary>(static_cast<NSMutableDictionary*>(waypoint("LFMD", kLat + 0.2, kLon).get())), nullptr);
    // The three route points keep their order, the two direct-to ends follow under the user
    // waypoint's name, and the chosen LFMD comes last.
    EXPECT_EQ(routeIdentifiers(), (std::vector<std::string> {"LFMN", "NIZ", "LFMN", localizedText("kUserWP"),
                                                             localizedText("kUserWP"), "LFMD"}));
    EXPECT_EQ(map->overlay().directToPoints()->count(), 0u);
    EXPECT_FALSE(map->closestWaypoint());

    // The index of the first point of an identifier within 100 m, from a start.
    Ref<NSDictionary> lfmn = waypoint("LFMN", kLat + 0.0005, kLon);
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(lfmn.get(), 0), 0u);
    // Starting at 1 skips the first LFMN and passes NIZ because its name differs, which leaves
    // index 2.
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(lfmn.get(), 1), 2u);
    // A start equal to the number of points, or far beyond it, finds nothing.
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(lfmn.get(), 3), MapRouteEditor::kNotFound);
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(lfmn.get(), 99), MapRouteEditor::kNotFound);
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(waypoint("LFMN", kLat + 0.0015, kLon).get(), 0),
              MapRouteEditor::kNotFound)
        << "170 m away";
    // The same place under another identifier is no match: name and distance must both agree.
    EXPECT_EQ(map->indexInFlightPlanForWaypoint(waypoint("LFMD", kLat, kLon).get(), 0), MapRouteEditor::kNotFound);
}

TEST_F(MapRouteEditorTest, EditModeShowsTheBannerAndTheRouteIsDrawnInMagenta)
{
    map->enterEditMode(true);
    // Held: leaving edit mode lets the map's own reference go.
    Ref<VectorStripedView> banner(dynamic_cast<VectorStripedView*>(map->routeEditor().topEditView()));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->superview(), parent.get());
    // As wide as the parent and kBannerHeight high, at the parent's top left.
    EXPECT_EQ(banner->frame(), CGRectMake(0, 0, 768, 20));
    EXPECT_EQ(banner->displayText()->text(), localizedText("kEDITMODE"));
    EXPECT_TRUE(dataBar->eetView()->isHidden());

    // A route north then east of the centre: its legs are magenta, nothing is drawn elsewhere.
    route({waypoint("A", kLat, kLon), waypoint("B", kLat + 10.0 / 60, kLon), waypoint("C", kLat + 10.0 / 60, kLon + 0.3)});
    auto drawn = drawnLayer(*map, map->navplanLayer());
    const PixelProbe p = drawn->pixels();
    const CGPoint a = at(kLat, kLon), b = at(kLat + 10.0 / 60, kLon), c = at(kLat + 10.0 / 60, kLon + 0.3);
    const CGPoint midAB = CGPointMake((a.x + b.x) / 2, (a.y + b.y) / 2), midBC = CGPointMake((b.x + c.x) / 2, b.y);
    EXPECT_TRUE(isMagenta(p.at(int(midAB.x), int(midAB.y)))) << p.at(int(midAB.x), int(midAB.y));
    EXPECT_TRUE(isMagenta(p.at(int(midBC.x), int(midBC.y)))) << p.at(int(midBC.x), int(midBC.y));
    // This box lies around the middle of the diagonal from C to A, where a line closing the route
    // would cross.
    EXPECT_EQ(p.count(int(midBC.x) - 5, int(midAB.y) - 5, int(midBC.x) + 5, int(midAB.y) + 5, isMagenta), 0)
        << "no leg from C back to A";
    // The screen: the banner's yellow and black bands along the top, the route under it.
    map->mySetNeedsDisplay();
    // The parent is drawn, not the map, because the banner is the map's sibling.
    std::unique_ptr<TestBitmap> shot = harness.snapshot("map-route-edit-mode.png", parent.get(), 1);
    ASSERT_TRUE(shot);
    const PixelProbe screen = shot->pixels();
    const auto yellow = [](Rgba q) { return q.r > 200 && q.g > 200 && q.b < 60; };
    const auto black = [](Rgba q) { return q.r < 40 && q.g < 40 && q.b < 40 && q.a > 200; };
    // The strip has 768 * 20 = 15360 pixels, and each colour has to fill more than 3840 of them.
    EXPECT_GT(screen.count(0, 0, 768, 20, yellow), 768 * 20 / 4);
    EXPECT_GT(screen.count(0, 0, 768, 20, black), 768 * 20 / 4);
    // Counting starts four rows under the banner's edge, so blended edge pixels do not matter.
    EXPECT_EQ(screen.count(0, 24, 768, 40, yellow), 0) << "the banner is 20 points high";

    map->enterEditMode(false);
    // The banner is off the screen although the test still holds it, so it was removed and not
    // merely released.
    EXPECT_EQ(banner->superview(), nullptr);
    EXPECT_FALSE(map->routeEditor().topEditView());
    EXPECT_FALSE(dataBar->eetView()->isHidden());
}

TEST_F(MapRouteEditorTest, TheToolbarsEditButtonSwitchesEditModeAndItsPlanButtonOpensThePlanList)
{
    auto toolbar = makeRef<EditActionsToolbarController>(*map);
    ASSERT_TRUE(dynamic_cast<VectorStripedView*>(toolbar->getEditView()));
    // The edit button lies on the striped ground.
    UIButton* edit = nullptr;
    // The button has no name to look for; it is recognised by having exactly the frame of the
    // striped view.
    for (const Ref<UIView>& child : toolbar->view()->subviews())
        if (auto* button = dynamic_cast<UIButton*>(child.get()); button && button->frame() == toolbar->getEditView()->frame())
            edit = button;
    ASSERT_TRUE(edit);
    edit->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(map->editMode());
    EXPECT_TRUE(map->routeEditor().topEditView());
    // The same button leads out again, and the banner goes with the mode.
    edit->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(map->editMode());
    EXPECT_FALSE(map->routeEditor().topEditView());

    // The plan list is presented from the window's root controller, so one must be showing first.
    harness.show(makeRef<UIViewController>());
    Ref<UIViewController> plans = makeRef<UIViewController>();
    MapCommands::Outside outside;
    // The function captures the local controller by reference, so it may be called only while this
    // test is running.
    outside.planSelection = [&] { return plans; };
    MapCommands::install(outside);
    toolbar->route(nullptr);
    EXPECT_EQ(harness.window()->rootViewController()->presentedViewController(), plans.get());
    // install is called on the class and not on this map, so the replacement is taken out again
    // before the test ends.
    MapCommands::install({});
}

TEST_F(MapRouteEditorTest, AFingerDragsTheRoutePointItCameDownOnInEditMode)
{
    const CGPoint down = CGPointMake(400, 600), up = CGPointMake(460, 540);
    double lon = 0, lat = 0;
    // The finger comes down in the map view's coordinates while route points are placed in the
    // overlay layer's, so the point is converted before B is put under it.
    map->lonLatForPoint(lon, lat, map->pointForTouchInOverlayLayer(down));
    route({waypoint("A", kLat, kLon), waypoint("B", lat, lon)});
    map->enterEditMode(true);
    UITouchSet finger = UIDriver::touchDown(map.get(), {down});
    // The drag arrives in two steps of 30 points each way, and B must end at the last one.
    UIDriver::touchMove(finger, map.get(), {CGPointMake(430, 570)});
    UIDriver::touchMove(finger, map.get(), {up});
    UIDriver::touchUp(finger);
    double movedLon = 0, movedLat = 0;
    map->lonLatForPoint(movedLon, movedLat, map->pointForTouchInOverlayLayer(up));
    auto* moved = static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(1));
    // B became a temporary waypoint when it was grabbed, which is why its name has changed.
    EXPECT_EQ(identifierOf(moved), localizedText("kUserWP"));
    // The drag stores floats, so the result can be off by a few millionths of a degree; 0.00001
    // leaves room for that.
    EXPECT_NEAR(numberOf(moved, "waypoint_latitude"), movedLat, 1e-5);
    EXPECT_NEAR(numberOf(moved, "waypoint_longitude"), movedLon, 1e-5);
    EXPECT_EQ(identifierOf(static_cast<NSDictionary*>(map->flightPlan()->peekObjectAtIndex(0))), "A");
    EXPECT_FALSE(map->panned()) << "the map stays where it was";
}

TEST_F(MapRouteEditorTest, OnAPhoneTheSettingsButtonPlacesTheToolbarAndTheNextTouchTakesItAway)
{
    // The profile is switched before the buttons are built, so that they are built for a phone.
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    map->buildControlButtons();
    ASSERT_TRUE(map->commands().settingsButton());
    map->commands().settingsButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    UIView* bar = map->editToolbar()->view();
    EXPECT_EQ(bar->superview(), parent.get());
    EXPECT_EQ(bar->frame().origin.x, 0);
    EXPECT_EQ(bar->frame().origin.y, 0);
    // Showing the data bar again keeps the toolbar on top.
    map->toggle(nullptr);
    map->toggle(nullptr);
    // The last subview is drawn on top of its siblings.
    EXPECT_EQ(parent->subviews().back().get(), bar);
    // A plain touch on the map, away from the toolbar's corner, takes it off its parent.
    UIDriver::touchUp(UIDriver::touchDown(map.get(), {CGPointMake(400, 600)}));
    EXPECT_EQ(bar->superview(), nullptr);
    map->commands().settingsButton()->removeFromSuperview();
}

}  // namespace
