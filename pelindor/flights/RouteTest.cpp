#include "pelindor/flights/Route.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pelindor/flights/GPXDocument.h"
#include "pelindor/flights/GpxTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string textAt(BaseObject* object, const char* keyPath)
{
    BaseObject* value = object ? object->valueForKeyPath(baseString(keyPath)) : nullptr;
    return textOf(dynamic_cast<BaseString*>(value));
}

BaseDictionary* dictionaryOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    BaseDictionary* dictionary = new (0) BaseDictionary;
    for (auto [key, value] : entries)
        dictionary->setCStringForCStringKey(value, key);
    return dictionary;
}

// A ".nav" plan of three waypoints with a wind, as the plan list writes it.
constexpr char kPlan[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>waypoint_name</key><string>Lake loop</string>
<key>saveName</key><string>791543107.0</string>
<key>wind_speed</key><real>7.5</real>
<key>wind_from</key><integer>270</integer>
<key>Legs</key><array>
<dict><key>waypoint_id</key><string>LSZB</string><key>waypoint_name</key><string>Bern</string>
<key>waypoint_type</key><integer>1</integer><key>waypoint_latitude</key><real>46.9</real>
<key>waypoint_longitude</key><real>7.5</real><key>waypoint_elevation</key><integer>1674</integer>
<key>main_runway_orientation</key><integer>140</integer></dict>
<dict><key>waypoint_id</key><string>WIL</string><key>waypoint_type</key><integer>12</integer>
<key>waypoint_latitude</key><real>47.2</real><key>waypoint_longitude</key><real>8.1</real></dict>
<dict><key>waypoint_id</key><string>LSZG</string><key>waypoint_type</key><integer>1</integer>
<key>waypoint_latitude</key><real>47.18</real><key>waypoint_longitude</key><real>7.41</real></dict>
</array></dict></plist>
)";

class RouteTest : public ::testing::Test {
protected:
    void TearDown() override { BaseObject::release(route); }

    std::string file(const char* name) const { return device.root() + "/" + name; }
    void write(const char* name, const std::string& text) { TemporaryDevice::writeFile(file(name), text); }
    bool load(const char* name)
    {
        route->setPath(baseString(file(name)));
        return route->load();
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
    BaseUserDefaults* store = BaseUserDefaults::standardUserDefaults(1);
    Route* route = new Route(store);
};

TEST_F(RouteTest, GpxPointsBecomeRouteWaypoints)
{
    struct Case {
        BaseDictionary* point;
        const char* key;
        const char* expected;  // "<null>" for absent
    } cases[] = {
        {dictionaryOf({{"type", "VOR"}}), "waypoint_type", "12"},
        {dictionaryOf({{"type", "Castle"}}), "waypoint_type", "3"},
        {dictionaryOf({{"type", "Unknown"}}), "waypoint_type", "0"},
        {dictionaryOf({{"name", "X"}}), "waypoint_type", "<null>"},
        {dictionaryOf({{"ele", "100"}, {"geoidheight", "90"}}), "waypoint_elevation_meters", "100"},
        {dictionaryOf({{"ele", "100"}, {"geoidheight", "90"}}), "waypoint_elevation", "328.083990"},
        {dictionaryOf({{"geoidheight", "90"}}), "waypoint_elevation_meters", "90"},
        {dictionaryOf({{"lat", "46.9"}, {"name", "LSZB"}, {"desc", "Bern"}}), "waypoint_latitude", "46.9"},
        {dictionaryOf({{"name", "LSZB"}, {"desc", "Bern"}}), "waypoint_name", "Bern"},
    };
    for (const Case& c : cases) {
        BaseDictionary* waypoint = route->waypointFromGpxPoint(c.point);
        EXPECT_EQ(textAt(waypoint, c.key), c.expected) << textOf(c.point->toString(BaseFormatJSON)) << " " << c.key;
    }
    BaseDictionary* extended = dictionaryOf({});
    extended->setObjectForCStringKey(dictionaryOf({{"remark", "Fuel"}, {"main_runway_orientation", "70"},
                                                   {"planned_altitude", "1500"}}),
                                     "extensions");
    BaseDictionary* waypoint = route->waypointFromGpxPoint(extended);
    EXPECT_EQ(textAt(waypoint, "remark"), "Fuel");
    EXPECT_EQ(textAt(waypoint, "runwayAngle"), "70");
    EXPECT_EQ(textAt(waypoint, "main_runway_orientation"), "70");
    EXPECT_EQ(textAt(waypoint, "planned_altitude"), "1500");
}

TEST_F(RouteTest, RouteWaypointsBecomeGpxPoints)
{
    struct Case {
        BaseDictionary* waypoint;
        const char* key;
        const char* expected;
    } cases[] = {
        {dictionaryOf({}), "name", "WP"},
        {dictionaryOf({}), "type", "Unknown"},
        {dictionaryOf({{"waypoint_type", "12"}}), "type", "VOR"},
        {dictionaryOf({{"waypoint_elevation_meters", "512.5"}}), "ele", "512.500000"},
        {dictionaryOf({}), "ele", "0.000000"},
        {dictionaryOf({{"waypoint_elevation_meters", "512.5"}}), "geoidheight", "<null>"},
        {dictionaryOf({{"waypoint_latitude", "46.9"}}), "lat", "46.900000"},
        {dictionaryOf({{"planned_altitude", "0"}, {"remark", ""}}), "extensions", "<null>"},
        {dictionaryOf({{"planned_altitude", "1500"}}), "extensions.planned_altitude", "1500.000000"},
        {dictionaryOf({{"remark", "Fuel"}}), "extensions.remark", "Fuel"},
        {dictionaryOf({{"waypoint_type", "6"}, {"main_runway_orientation", "70"}}), "extensions.main_runway_orientation", "70"},
        {dictionaryOf({{"waypoint_type", "4"}, {"main_runway_orientation", "70"}}), "extensions", "<null>"},
    };
    for (const Case& c : cases) {
        BaseDictionary* point = Route::gpxPointFromWaypoint(c.waypoint);
        BaseObject* value = point->valueForKeyPath(baseString(c.key));
        if (std::string(c.expected) == "<null>")
            EXPECT_FALSE(value) << textOf(c.waypoint->toString(BaseFormatJSON)) << " " << c.key;
        else
            EXPECT_EQ(textAt(point, c.key), c.expected) << textOf(c.waypoint->toString(BaseFormatJSON)) << " " << c.key;
    }
}

TEST_F(RouteTest, DepartureAndDestinationAerodromes)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> waypoints;  // identifier, type
        const char *departure, *strictDeparture, *destination, *strictDestination, *identifiers;
    } cases[] = {
        {{{"EDDF", "1"}, {"WP1", "3"}, {"LSZH", "1"}}, "EDDF", "EDDF", "LSZH", "LSZH", "EDDF WP1 LSZH"},
        {{{"WP1", "3"}, {"EDDF", "1"}, {"LSZH", "1"}}, "EDDF", "<null>", "LSZH", "LSZH", "WP1 EDDF LSZH"},
        {{{"ED12", "1"}, {"EDDF", "5"}, {"TRA", "12"}}, "EDDF", "<null>", "EDDF", "<null>", "ED12 EDDF TRA"},
        {{{"eddf", "1"}, {"LSZHX", "1"}, {"LSZH", "2"}}, "<null>", "<null>", "<null>", "<null>", "eddf LSZHX LSZH"},
        {{}, "<null>", "<null>", "<null>", "<null>", ""},
    };
    for (const Case& c : cases) {
        route->waypoints()->removeAllObjects();
        for (auto [identifier, type] : c.waypoints)
            route->waypoints()->addObject(dictionaryOf({{"waypoint_id", identifier}, {"waypoint_type", type}}));
        EXPECT_EQ(textOf(route->departureAerodrome(false)), c.departure) << c.identifiers;
        EXPECT_EQ(textOf(route->departureAerodrome(true)), c.strictDeparture) << c.identifiers;
        EXPECT_EQ(textOf(route->destinationAerodrome(false)), c.destination) << c.identifiers;
        EXPECT_EQ(textOf(route->destinationAerodrome(true)), c.strictDestination) << c.identifiers;
        EXPECT_EQ(textOf(route->waypointIdentifiersString()), c.identifiers);
    }
}

TEST_F(RouteTest, APlanLoadsAsItsWaypointsWithOneWindEach)
{
    write("loop.nav", kPlan);
    ASSERT_TRUE(load("loop.nav"));
    EXPECT_FALSE(route->isDirty());
    ASSERT_EQ(route->waypointCount(), 3u);
    EXPECT_EQ(route->legWinds()->count(), 3u);
    EXPECT_EQ(textAt(route->waypoints()->objectAtIndex(0), "waypoint_id"), "LSZB");
    EXPECT_EQ(textAt(route->waypoints()->objectAtIndex(0), "waypoint_type"), "1");
    EXPECT_EQ(textAt(route->waypoints()->objectAtIndex(0), "runwayAngle"), "140");
    EXPECT_EQ(textAt(route->waypoints()->objectAtIndex(0), "waypoint_elevation_meters"), "510.235199");
    EXPECT_EQ(textAt(route->waypoints()->objectAtIndex(1), "waypoint_type"), "12");
    EXPECT_EQ(textAt(route->content(), "metadata.name"), "Lake loop");
    EXPECT_EQ(textAt(route->content(), "metadata.bounds.maxlon"), "8.100000");
    EXPECT_EQ(textAt(route->content(), "metadata.bounds.minlat"), "46.900000");
    EXPECT_EQ(textAt(route->content(), "extensions.unique_id"), "791543107.0");
    EXPECT_EQ(textAt(route->content(), "routes.0.extensions.global_wind_dir"), "270");
    EXPECT_EQ(textAt(route->content(), "routes.0.extensions.global_wind_speed"), "7.500000");
    EXPECT_EQ(textOf(route->departureAerodrome(true)), "LSZB");
    EXPECT_EQ(textOf(route->destinationAerodrome(true)), "LSZG");
}

TEST_F(RouteTest, SavingARouteFromAPlanWritesGpxBesideItAndKeepsThePlan)
{
    write("loop.nav", kPlan);
    ASSERT_TRUE(load("loop.nav"));
    ASSERT_TRUE(route->setUserDefinedCruiseSpeed(new (0) BaseNumber(55.5), true));
    EXPECT_EQ(textOf(route->path()), file("loop.gpx"));
    EXPECT_EQ(TemporaryDevice::readFile(file("loop.nav")), kPlan);
    ASSERT_TRUE(std::filesystem::exists(file("loop.gpx")));
    ASSERT_TRUE(std::filesystem::exists(file("loop.wind")));
    ToolRun run = checkValidGPX11(file("loop.gpx"));
    if (run.status != -2) {
        EXPECT_EQ(run.status, 0) << run.output;
    }

    Route* again = new Route(store);
    again->setPath(baseString(file("loop.gpx")));
    ASSERT_TRUE(again->load());
    ASSERT_EQ(again->waypointCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        for (const char* key : {"waypoint_id", "waypoint_type", "waypoint_elevation_meters"})
            EXPECT_EQ(textAt(again->waypoints()->objectAtIndex(i), key), textAt(route->waypoints()->objectAtIndex(i), key))
                << i << " " << key;
    EXPECT_EQ(textAt(again->waypoints()->objectAtIndex(0), "waypoint_latitude"), "46.900000");
    EXPECT_EQ(textAt(again->waypoints()->objectAtIndex(0), "main_runway_orientation"), "140");
    EXPECT_EQ(textAt(again->content(), "extensions.user_defined_cruise_speed"), "55.5");
    std::string gpx = TemporaryDevice::readFile(file("loop.gpx"));
    EXPECT_EQ(gpx.find("geoidheight"), std::string::npos);
    EXPECT_NE(gpx.find("<ele>510.235199</ele>"), std::string::npos) << gpx;
    BaseObject::release(again);
}

TEST_F(RouteTest, WindFiles)
{
    write("loop.nav", kPlan);
    struct Case {
        const char* what;
        const char* wind;
        int mode;
        bool rewritten;
    } cases[] = {
        {"valid, two legs for three waypoints",
         R"({"wind_mode": "1", "wind_timestamp": "12.5", "wind_route_global": {"wind_direction": "270.000000",
             "wind_speed": "5.000000"}, "wind_route_legs": [{"wind_direction": "1", "wind_speed": "2"}, {}]})",
         1, false},
        {"mode 2 is invalid", R"({"wind_mode": "2", "wind_route_global": {}, "wind_route_legs": []})", 0, true},
        {"legs that are no list", R"({"wind_mode": "0", "wind_route_global": {}, "wind_route_legs": {}})", 0, true},
    };
    for (const Case& c : cases) {
        write("loop.wind", c.wind);
        ASSERT_TRUE(load("loop.nav")) << c.what;
        EXPECT_EQ(route->windMode(), c.mode) << c.what;
        EXPECT_EQ(route->legWinds()->count(), 3u) << c.what;
        if (!c.rewritten) {
            EXPECT_EQ(route->windTimestamp(), 12.5) << c.what;
        }
        EXPECT_EQ(TemporaryDevice::readFile(file("loop.wind")) != c.wind, c.rewritten) << c.what;
        if (c.rewritten) {
            EXPECT_EQ(textAt(route->globalWind(), "wind_speed"), "0.000000") << c.what;
            BaseObject* rewritten = BaseObject::objectWithContentsOfFile(baseString(file("loop.wind")), nullptr);
            EXPECT_EQ(textAt(rewritten, "wind_mode"), "0") << c.what;
            EXPECT_EQ(dynamic_cast<BaseArray*>(rewritten->valueForKeyPath(baseString("wind_route_legs")))->count(), 3u);
        }
    }

    // Not JSON: said so, and left alone.
    write("loop.wind", "wind: strong");
    CapturingDiagnostics diagnostics;
    ASSERT_TRUE(load("loop.nav"));
    EXPECT_EQ(route->windMode(), 0);
    EXPECT_EQ(TemporaryDevice::readFile(file("loop.wind")), "wind: strong");
    EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "pelindor.flights").find("loop.wind"), std::string::npos);
}

TEST_F(RouteTest, FrequenciesAreRead)
{
    write("loop.nav", kPlan);
    write("loop.freq", R"([{"type": "TWR", "frequency_mhz": "121.025"}])");
    ASSERT_TRUE(load("loop.nav"));
    ASSERT_EQ(route->frequencies()->count(), 1u);
    EXPECT_EQ(textAt(route->frequencies()->objectAtIndex(0), "type"), "TWR");
}

TEST_F(RouteTest, UnreadableFilesLoadAsAnEmptyRouteAndAreLeftAlone)
{
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut.nav", std::string(kPlan).substr(0, 200)},
        {"list.nav", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"plain.gpx", "this is { not XML"},
        {"noversion.gpx", "<gpx creator=\"x\"><rte><rtept lat=\"1\" lon=\"2\"/></rte></gpx>"},
        {"route.txt", "<gpx version=\"1.1\" creator=\"x\"/>"},
    };
    for (const Case& c : cases) {
        write(c.name, c.text);
        CapturingDiagnostics diagnostics;
        EXPECT_FALSE(load(c.name)) << c.name;
        EXPECT_EQ(route->waypointCount(), 0u) << c.name;
        EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "pelindor.flights").find(c.name), std::string::npos)
            << c.name;
        EXPECT_EQ(TemporaryDevice::readFile(file(c.name)), c.text) << c.name;
    }
    // A GPX file without a route: an empty route, loaded.
    write("points.gpx", "<gpx version=\"1.1\" creator=\"x\"><wpt lat=\"1\" lon=\"2\"/></gpx>");
    EXPECT_TRUE(load("points.gpx"));
    EXPECT_EQ(route->waypointCount(), 0u);
}

TEST_F(RouteTest, TheTrackSettingMakesTheRouteDirty)
{
    ASSERT_TRUE(load("missing.gpx") == false);
    EXPECT_FALSE(route->isDirty());
    EXPECT_FALSE(route->magneticTracks());
    store->setBoolForKey(true, baseString(Route::kTrackMagneticKey));
    EXPECT_TRUE(route->magneticTracks());
    EXPECT_TRUE(route->isDirty());
    store->removeObjectForKey(baseString(Route::kTrackMagneticKey));
}

}  // namespace
