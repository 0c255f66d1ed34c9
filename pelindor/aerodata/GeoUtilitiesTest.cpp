#include "pelindor/aerodata/GeoUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/CoordinatesManager.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Geodesy on the sphere against GeographicLib's geodesics on WGS 84.
TEST(GeoUtilitiesGeodesyTest, DestinationPointFollowsTheGeodesicWithinTheSpheresError)
{
    SKIP_WITHOUT_TOOL("GeodSolve");
    struct Case {
        double latitude, longitude, bearing, distance;
    };
    const Case cases[] = {
        {46.95, 7.44, 45, 20000}, {46.95, 7.44, 90, 200000}, {60.0, 10.0, 270, 200000}, {-33.9, 151.2, 135, 100000},
        {0.0, 0.0, 0, 50000}, {70.0, -20.0, 60, 500000}, {10.0, 179.5, 90, 300000}, {-75.0, 30.0, 200, 150000},
        {51.5, -0.1, 330, 5000}, {80.0, 0.0, 90, 1000000},
    };
    for (const Case& c : cases) {
        char line[128];
        snprintf(line, sizeof line, "%.9f %.9f %.9f %.3f", c.latitude, c.longitude, c.bearing, c.distance);
        const auto reference = runReferenceTool("GeodSolve -p 9", {line});
        ASSERT_EQ(reference.size(), 1u);
        const auto words = wordsOf(reference[0]);
        const BasePoint destination = GeoUtilities::destinationPoint(c.distance, c.bearing, c.longitude, c.latitude);
        const double miss = GeoUtilities::distanceBetween(destination.y, destination.x, std::stod(words[0]),
            std::stod(words[1]));
        // The sphere's own error: its radius, the start's meridian curvature
        // scaled from the mean radius, is 0.08 % short of the ellipsoid's; the
        // curvature across the meridian is up to e'² (0.67 %) larger; and the
        // curvature changes along the arc.
        const double tolerance = c.distance * (0.0077 + c.distance / 6.4e6 * 0.01);
        EXPECT_LT(miss, tolerance) << line;
    }
}

TEST(GeoUtilitiesGeodesyTest, SphericalFunctions)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(GeoUtilities::distanceBetween(46.9, 7.4, 46.9, 7.4), 0);
    EXPECT_NEAR(GeoUtilities::distanceBetween(0, 0, 0, 180), M_PI * GeoUtilities::kEarthRadius, 1e-6);
    EXPECT_NEAR(GeoUtilities::distanceBetween(0, 0, 1, 0), GeoUtilities::kEarthRadius * M_PI / 180, 1e-6);
    // Antipodes off the equator: rounding puts the haversine just past 1.
    for (double lat : {0.08, 12.34, 45.0})
        EXPECT_NEAR(GeoUtilities::distanceBetween(lat, 10, -lat, -170), M_PI * GeoUtilities::kEarthRadius, 1e-6) << lat;

    struct Bearing {
        double lat1, lon1, lat2, lon2, expected;
    };
    const Bearing bearings[] = {
        {0, 0, 1, 0, 0}, {0, 0, 0, -1, 270}, {0, 0, -1, 0, 180}, {0, 0, 0, 1, 90}, {10, 0, 10, -1e-13, 270},
        {0, 0, 1, -1e-20, 0},
    };
    for (const Bearing& b : bearings) {
        const double bearing = GeoUtilities::bearingBetween(b.lat1, b.lon1, b.lat2, b.lon2);
        EXPECT_NEAR(bearing, b.expected, 1e-6);
        EXPECT_LT(bearing, 360);
        EXPECT_GE(bearing, 0);
    }

    const BasePoint start = GeoUtilities::intermediatePoint(7.4, 46.9, 2.35, 48.85, 0);
    EXPECT_NEAR(start.x, 7.4, 1e-9);
    EXPECT_NEAR(start.y, 46.9, 1e-9);
    const BasePoint end = GeoUtilities::intermediatePoint(7.4, 46.9, 2.35, 48.85, 1);
    EXPECT_NEAR(end.x, 2.35, 1e-9);
    EXPECT_NEAR(end.y, 48.85, 1e-9);
    const BasePoint middle = GeoUtilities::intermediatePoint(0, 0, 90, 0, 0.5);
    EXPECT_NEAR(middle.x, 45, 1e-9);
    // Beyond the second point along the same great circle.
    const BasePoint beyond = GeoUtilities::intermediatePoint(0, 0, 90, 0, 1.5);
    EXPECT_NEAR(beyond.x, 135, 1e-9);

    const BasePoint same = GeoUtilities::destinationPoint(0, 123, 7.4, 46.9);
    EXPECT_NEAR(same.x, 7.4, 1e-12);
    EXPECT_NEAR(same.y, 46.9, 1e-12);
    EXPECT_TRUE(std::isnan(GeoUtilities::destinationPoint(1000, 10, 0, 90).x));
    // Due west and due east by equal distances meet the start's longitude halfway.
    const BasePoint west = GeoUtilities::destinationPoint(150000, 270, 10, 60);
    const BasePoint east = GeoUtilities::destinationPoint(150000, 90, 10, 60);
    EXPECT_NEAR((west.x + east.x) / 2, 10, 1e-9);
    EXPECT_NEAR(west.y, east.y, 1e-9);

    EXPECT_EQ(GeoUtilities::angleDifference(350, 10), 20);
    EXPECT_EQ(GeoUtilities::angleDifference(10, 350), 20);
    EXPECT_EQ(GeoUtilities::angleDifference(0, 180), 180);

    const BasePoint view = GeoUtilities::projectToView({8, 47}, 2, {7, 46}, {100, 200});
    EXPECT_NEAR(view.x, 100 + 2 * std::cos(46 * M_PI / 180) * 60, 1e-9);
    EXPECT_NEAR(view.y, 200 + 2 * 60, 1e-9);

    const struct {
        int seconds;
        const char* text;
    } times[] = {{0, "-:-"}, {-5, "-:-"}, {3599, "00:59"}, {3600, "01:00"}, {360000, "100:00"}};
    for (const auto& t : times)
        EXPECT_STREQ(GeoUtilities::formatHoursMinutes(t.seconds)->cString(), t.text);
}

// A leg of no length (or all but none) is an ordinary leg: every fraction of
// it, extensions included, is its point, whichever way the arc's cosine rounds.
TEST(GeoUtilitiesGeodesyTest, IntermediatePointOfALegOfNoLength)
{
    struct Leg {
        double lon1, lat1, lon2, lat2;
    };
    const Leg legs[] = {
        {5, 5, 5, 5},             // the cosine rounds to 1 exactly
        {7, 46, 7, 46},           // the cosine rounds below 1
        {0, 0, 0, 0},
        {-120, -33.3, -120, -33.3},
        {179.9, 89.9, 179.9, 89.9},
        {7, 46, 7 + 1e-9, 46},    // centimetres apart
        {5, 5, 5, 5 + 1e-10},
        {-0.5, 51.5, -0.5 - 3e-9, 51.5 + 2e-9},
    };
    for (const Leg& leg : legs) {
        for (const double f : {0.0, 0.25, 0.5, 1.0, 1.5, -0.5}) {
            const BasePoint point = GeoUtilities::intermediatePoint(leg.lon1, leg.lat1, leg.lon2, leg.lat2, f);
            // Over so short an arc the point moves linearly with f.
            EXPECT_NEAR(point.x, leg.lon1 + f * (leg.lon2 - leg.lon1), 1e-11) << leg.lon1 << "," << leg.lat1 << " " << f;
            EXPECT_NEAR(point.y, leg.lat1 + f * (leg.lat2 - leg.lat1), 1e-11) << leg.lon1 << "," << leg.lat1 << " " << f;
        }
    }
}

// The units follow a settings store of their own on a temporary device.
class GeoUtilitiesUnitsTest : public ::testing::Test {
protected:
    GeoUtilitiesUnitsTest()
        : store(new BaseUserDefaults(1))
        , coordinates(new CoordinatesManager(nullptr, 0, store))
        , geo(new GeoUtilities(store, coordinates))
    {
    }
    ~GeoUtilitiesUnitsTest() override
    {
        for (const char* name : {"units", "heightUnit", "coordinateMode"})
            store->removeObserver(geo, baseString(name));
        BaseObject::release(geo);
        BaseObject::release(coordinates);
        BaseObject::release(store);
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseUserDefaults* store;
    CoordinatesManager* coordinates;
    GeoUtilities* geo;
};

TEST_F(GeoUtilitiesUnitsTest, DefaultsAreKnotsNauticalMilesAndFeet)
{
    EXPECT_STREQ(geo->formattedDistance(1852, 1)->cString(), "1.0 nm");
    EXPECT_STREQ(geo->formattedDistance(-1, 1)->cString(), "n/a");
    EXPECT_STREQ(geo->formattedHeight(100, 0)->cString(), "328");
    EXPECT_STREQ(geo->formattedHeight(100, 1)->cString(), "328 ft");
    EXPECT_STREQ(geo->speedUnitText()->cString(), "kts");
    EXPECT_DOUBLE_EQ(geo->speedFactor(), 1.9438445);
    EXPECT_EQ(geo->coordinatesManager(), coordinates);
}

TEST_F(GeoUtilitiesUnitsTest, ChangedSettingsSwitchTheUnitsAtOnce)
{
    store->setIntegerForKey(2, baseString("units"));
    EXPECT_STREQ(geo->speedUnitText()->cString(), "km/h");
    EXPECT_STREQ(geo->distanceUnitText()->cString(), "km");
    EXPECT_STREQ(geo->formattedDistance(1500, 0)->cString(), "1.5");
    store->setIntegerForKey(1, baseString("units"));
    EXPECT_STREQ(geo->formattedDistance(1609.344, 1)->cString(), "1.0 sm");
    EXPECT_DOUBLE_EQ(geo->speedFactor(), 2.2369363);
    store->setIntegerForKey(7, baseString("units"));
    EXPECT_STREQ(geo->distanceUnitText()->cString(), "nm");

    store->setIntegerForKey(1, baseString("heightUnit"));
    EXPECT_STREQ(geo->formattedHeight(99.6, 1)->cString(), "100 m");
    EXPECT_DOUBLE_EQ(geo->heightFactor(), 1.0);
    store->setIntegerForKey(12, baseString("coordinateMode"));
    EXPECT_EQ(geo->coordinateMode(), 12);
}

}  // namespace
