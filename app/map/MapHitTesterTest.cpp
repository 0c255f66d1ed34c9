/*
 * Checks what a touch on the map finds, on a flat plane where longitude and latitude are simply x
 * and y, so distances can be read off the numbers. A Fixture lists the objects and settings of a
 * case, Scene turns it into the tester's input and records the questions put to the NOTAM and
 * airspace callbacks, and describe reduces each result to a short text to compare. One test runs a
 * table of taps; the others cover the NOTAM question, the untouched source dictionaries and the
 * unfiltered search.
 */
#include "app/map/MapHitTester.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/map/MapHitTestSupport.h"

namespace {

// Gives a borrowed pointer, valid while the dictionary holds the object, or null when the key is
// absent.
NSObject* entry(const NSDictionary* d, const char* key) { return d->objectForKey(nsString(key).get()).get(); }

// What the test reads of a result: the identifier, "notams" or "zones", with
// "station" or "route" for the kind.
std::string describe(const NSDictionary* result)
{
    // A station's result wraps the station's dictionary and has no identifier at its own level, so
    // this is tested first. The NOTAM and zone results have none either, and must be ruled out
    // before the identifier is read below.
    if (auto* station = dynamic_cast<NSDictionary*>(entry(result, "weatherStation")))
        return "station " + static_cast<NSString*>(entry(station, "waypoint_id"))->text();
    if (entry(result, "notams"))
        return "notams";
    if (entry(result, "zones"))
        return "zones";
    std::string text = static_cast<NSString*>(entry(result, "waypoint_id"))->text();
    // Relies on the "route" marker that Scene adds to each route point and that the result's copy
    // keeps.
    return entry(result, "route") ? "route " + text : text;
}

// The defaults hide nothing and hold no objects, so a case names only what differs. Designated
// initialisers must follow the order of these fields.
struct Fixture {
    std::vector<HitSymbol> waypoints {}, route {}, stations {};
    std::size_t notams = 0, zones = 0;
    bool editMode = false, lockHeld = false, hidden = false;
    uint32_t mask = 0xffffffff;
    int minWeight = 0;
};

struct Outcome {
    std::vector<std::string> results;
    bool emptyAirspaces = false;
};

// The callbacks capture this object and the tester's scene points to its mutex, so it has to stay
// in place while in use.
class Scene {
public:
    explicit Scene(const Fixture& f)
    {
        scene = plainHitScene(f.waypoints, lock);
        scene.routePoints = hitRecords(f.route, "route");
        scene.editMode = f.editMode;
        scene.filteredMask = f.mask;
        scene.minWeight = f.minWeight;
        scene.hiddenPointsSelectable = f.hidden;
        // Left null without stations, so most cases also run the tester with no station list.
        if (!f.stations.empty())
            scene.stations = hitRecords(f.stations);
        // The count is captured by value, since the fixture may be a temporary that is gone by the
        // time of the tap. The callback receives latitude first, while Question stores longitude
        // first.
        scene.notamsAround = [this, count = f.notams](double latitude, double longitude, double radius) {
            notamQuestions.push_back({longitude, latitude, radius});
            return hitNotes(count);
        };
        scene.airspacesAt = [this, count = f.zones](double, double) {
            ++airspaceQuestions;
            return hitNotes(count);
        };
        if (f.lockHeld)
            lock.lock();
    }
    ~Scene()
    {
        if (held())
            lock.unlock();
    }
    bool held()
    {
        if (!lock.try_lock())
            return true;
        lock.unlock();
        return false;
    }
    Outcome tap(CGPoint p)
    {
        const MapHitTester::Tap tap = MapHitTester::tapHitTest(scene, p);
        Outcome outcome {{}, tap.emptyAirspaces};
        for (std::size_t i = 0; i < tap.results->count(); ++i) {
            // Checked on every tap, so each case in the table also proves that the sorting
            // distance is gone.
            auto* result = static_cast<NSDictionary*>(tap.results->peekObjectAtIndex(i));
            EXPECT_EQ(entry(result, "distance"), nullptr) << "the sort's distance is removed";
            outcome.results.push_back(describe(result));
        }
        return outcome;
    }

    MapHitTester::Scene scene;
    std::mutex lock;
    struct Question {
        double longitude, latitude, radius;
    };
    std::vector<Question> notamQuestions;
    int airspaceQuestions = 0;
};

}  // namespace

TEST(MapHitTesterTest, TapResultsByCase)
{
    // The tap is at (100, 100); a station's symbol centre is its point moved by (+16, -16).
    struct Case {
        const char* name;
        Fixture fixture;
        std::vector<std::string> expected;
        // True is expected wherever nothing is in reach and the fixture has no NOTAMs or zones,
        // since the airspaces are then asked and come back empty.
        bool emptyAirspaces = false;
    };
    // With the offset, a station at x = 84 + 5 has its symbol at (105, 100), 5 points away, which
    // hides the waypoints. At 84 + 15 it is 15 points away, so a waypoint at 103 is examined and
    // comes first with 3. For equal identifiers the waypoint at 24.9 points beats the route point
    // at 24, because route points only fill identifiers still free.
    const Case cases[] = {
        {"one result per identifier: the waypoint, not the nearer route point",
         {.waypoints = {{"LFBO", 124.9, 100}}, .route = {{"LFBO", 124, 100}}},
         {"LFBO"}},
        {"nor in edit mode", {.waypoints = {{"LFBO", 124.9, 100}}, .route = {{"LFBO", 124, 100}}, .editMode = true},
         {"LFBO"}},
        {"a route point alone", {.route = {{"WP1", 110, 100}}}, {"route WP1"}},
        {"nearest first",
         {.waypoints = {{"FAR", 120, 100}, {"NEAR", 105, 100}, {"MID", 100, 112}}},
         {"NEAR", "MID", "FAR"}},
        {"25 points is out of reach, and not far enough for the airspaces",
         {.waypoints = {{"EDGE", 125, 100}}, .zones = 2},
         {}},
        {"a station within 10 points hides the waypoints",
         {.waypoints = {{"LFBO", 103, 100}}, .stations = {{"LFBO", 84 + 5, 116}}},
         {"station LFBO"}},
        {"a station farther off lists them",
         {.waypoints = {{"TOU", 103, 100}}, .stations = {{"LFBO", 84 + 15, 116}}},
         {"TOU", "station LFBO"}},
        {"a later waypoint of the station's identifier replaces it",
         {.waypoints = {{"LFBO", 103, 100}}, .stations = {{"LFBO", 84 + 15, 116}}},
         {"LFBO"}},
        {"NOTAMs come last at 25", {.waypoints = {{"TOU", 100, 120}}, .notams = 2}, {"TOU", "notams"}},
        {"NOTAMs alone keep the airspaces away", {.notams = 1, .zones = 2}, {"notams"}},
        {"airspaces stand alone when nothing is in reach",
         {.waypoints = {{"FAR", 130, 100}}, .zones = 2},
         {"zones"}},
        {"no airspace there", {.zones = 0}, {}, true},
        {"a waypoint within reach keeps the airspaces away", {.waypoints = {{"TOU", 124, 100}}, .zones = 2}, {"TOU"}},
        {"a type the map hides", {.waypoints = {{"VOR", 101, 100, 10}}, .mask = ~(1u << 10)}, {}, true},
        {"a weight below the scale's", {.waypoints = {{"SMALL", 101, 100, 1, 3}}, .minWeight = 5}, {}, true},
        {"types from 32 on never", {.waypoints = {{"ODD", 101, 100, 40}}}, {}, true},
        {"hidden points selectable",
         {.waypoints = {{"VOR", 101, 100, 10, 1}, {"ODD", 102, 100, 40}},
          .hidden = true, .mask = 0, .minWeight = 50},
         {"VOR", "ODD"}},
        {"a busy zone search skips waypoints and route points",
         {.waypoints = {{"TOU", 101, 100}}, .route = {{"WP1", 102, 100}}, .lockHeld = true},
         {}, true},
        {"but in edit mode the route points count",
         {.waypoints = {{"TOU", 101, 100}}, .route = {{"WP1", 102, 100}}, .editMode = true, .lockHeld = true},
         {"route WP1"}},
    };
    // Each case gets a new Scene, so neither the lock nor the recorded questions carry over; the
    // trace puts the case's name in a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.fixture);
        const Outcome outcome = scene.tap({100, 100});
        EXPECT_EQ(outcome.results, c.expected);
        EXPECT_EQ(outcome.emptyAirspaces, c.emptyAirspaces);
    }
}

TEST(MapHitTesterTest, NotamsAreAskedAtTheTapWithTwentyPointsInMetres)
{
    // The plain scene has 20 points per nautical mile, so the 20-point radius is one nautical
    // mile, 1852 m. The tap's x and y differ, so swapped coordinates would show.
    Scene scene({.notams = 1});
    scene.tap({40, 55});
    ASSERT_EQ(scene.notamQuestions.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.notamQuestions[0].longitude, 40);
    EXPECT_DOUBLE_EQ(scene.notamQuestions[0].latitude, 55);
    EXPECT_DOUBLE_EQ(scene.notamQuestions[0].radius, 20.0 / 20 * 1852);
    // One NOTAM was found, which is enough to keep the airspaces from being asked.
    EXPECT_EQ(scene.airspaceQuestions, 0);
    EXPECT_FALSE(scene.held()) << "the lock is given back";
}

TEST(MapHitTesterTest, ResultsAreCopiesThatLeaveTheMapsWaypointsAndRouteAlone)
{
    // The map's own dictionaries: a cached waypoint and a route point, both
    // with a row "id", both within reach of the tap.
    Scene scene({.waypoints = {{"LFBO", 105, 100}}, .route = {{"WP1", 110, 100}}});
    // These are the scene's own dictionaries, not copies. Their key counts are taken before the
    // tap, so that a key added or removed by it shows up afterwards.
    auto* cached = static_cast<NSDictionary*>(scene.scene.cachedWaypoints->peekObjectAtIndex(0));
    auto* routePoint = static_cast<NSDictionary*>(scene.scene.routePoints->peekObjectAtIndex(0));
    const std::size_t cachedKeys = cached->count(), routeKeys = routePoint->count();

    const MapHitTester::Tap tap = MapHitTester::tapHitTest(scene.scene, {100, 100});
    ASSERT_EQ(tap.results->count(), 2u);
    // The waypoint is 5 points away and the route point 10, so the route point is second.
    auto* routeResult = static_cast<NSDictionary*>(tap.results->peekObjectAtIndex(1));
    EXPECT_EQ(entry(routeResult, "id"), nullptr) << "the route point's result loses its row id";
    // Only route points lose the row id; the waypoint's copy keeps it.
    EXPECT_NE(entry(static_cast<NSDictionary*>(tap.results->peekObjectAtIndex(0)), "id"), nullptr);

    EXPECT_EQ(entry(cached, "distance"), nullptr);
    EXPECT_EQ(cached->count(), cachedKeys);
    EXPECT_EQ(entry(routePoint, "distance"), nullptr);
    EXPECT_NE(entry(routePoint, "id"), nullptr) << "the route keeps its row id";
    EXPECT_EQ(routePoint->count(), routeKeys);

    // The other search leaves the distance on its results, so the source dictionary is checked
    // again after it.
    Ref<NSArray> near = MapHitTester::waypointsAtPosition(scene.scene, {100, 100});
    ASSERT_TRUE(near);
    EXPECT_NE(entry(static_cast<NSDictionary*>(near->peekObjectAtIndex(0)), "distance"), nullptr);
    EXPECT_EQ(entry(cached, "distance"), nullptr) << "the long touch's distance stays on its copies";
}

TEST(MapHitTesterTest, WaypointsForAStillFingerIgnoreTheFilterAndSortByDistance)
{
    // The distances from (100, 100) are 20, 3 and 26, so OUT is beyond the radius. HIDDEN would
    // fail a tap's filter by its type of 40, the empty mask and its weight of 0, yet it must come
    // first here.
    Scene scene({.waypoints = {{"FAR", 120, 100}, {"HIDDEN", 103, 100, 40, 0}, {"OUT", 126, 100}},
                 .mask = 0, .minWeight = 99});
    Ref<NSArray> near = MapHitTester::waypointsAtPosition(scene.scene, {100, 100});
    ASSERT_TRUE(near);
    ASSERT_EQ(near->count(), 2u);
    EXPECT_EQ(describe(static_cast<NSDictionary*>(near->peekObjectAtIndex(0))), "HIDDEN");
    EXPECT_EQ(describe(static_cast<NSDictionary*>(near->peekObjectAtIndex(1))), "FAR");
    EXPECT_FALSE(scene.held());
    // Every waypoint is more than 200 points from this place, and the search then gives nil, not
    // an empty list.
    EXPECT_FALSE(MapHitTester::waypointsAtPosition(scene.scene, {300, 300})) << "none: nil";
}
