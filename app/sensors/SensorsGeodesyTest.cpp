/*
 * Checks the geodesy functions against tables of inputs with known answers. The text cases compare
 * whole strings, so padding, rounding and the degree sign are all fixed by them. The numeric cases
 * use tolerances that follow the arithmetic: tight for doubles, wider where floats take part.
 */
#include "app/sensors/SensorsGeodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Point = SensorsGeodesy::Point;

// Modes 1 and 5 both reach the plain decimal form, as any mode other than 0 and 2 does. The cases
// just under 47 degrees sit on either side of the carry: 59.999994 minutes rounds up to 60, while
// 59.994 stays.
TEST(SensorsGeodesyTest, CoordinateTextsInEachMode)
{
    struct Case {
        double value;
        bool isLongitude;
        int mode;
        const char* text;
    } cases[] = {
        {-0.5, false, 0, "S 000°30'00''"},
        {47.5, false, 2, "N 047°30.000"},
        {47.5, false, 1, "47.5000"},
        {-7.25, true, 0, "W 007°15'00''"},
        {7.1, true, 2, "E 007°6.000"},
        // Minutes that round up to 60 carry into the degrees.
        {46.9999999, false, 2, "N 047°0.000"},
        {-46.9999999, true, 2, "W 047°0.000"},
        {46.9999, false, 2, "N 046°59.994"},
        {-12.3456, true, 5, "-12.3456"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorsGeodesy::formattedCoordinates(c.value, c.isLongitude, c.mode), c.text) << c.value;
}

TEST(SensorsGeodesyTest, DegreesMinutesAndSecondsSplitWithTheSignInTheDegrees)
{
    int d, m, s;
    SensorsGeodesy::degrees(d, m, s, -0.5);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 30);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(SensorsGeodesy::coordinateFromDegrees(d, m, s), 0.5);  // the sign was lost with zero degrees

    SensorsGeodesy::degrees(d, m, s, -12.515625);  // 30.9375 minutes
    EXPECT_EQ(d, -12);
    EXPECT_EQ(m, 30);
    EXPECT_EQ(s, 56);  // 56.25 seconds, whole part
    // The split drops the part below a second, so the way back may be off by up to 1/3600 of a
    // degree; here a quarter of a second is lost.
    EXPECT_NEAR(SensorsGeodesy::coordinateFromDegrees(d, m, s), -12.515625, 1.0 / 3600);
    EXPECT_DOUBLE_EQ(SensorsGeodesy::coordinateFromDegrees1(-12, -30, 45), -12.5125);
    EXPECT_DOUBLE_EQ(SensorsGeodesy::coordinateFromDegrees1(7, 6, 0), 7.1);
}

// Covers a fold from each side (-10 and 370), the untouched ends 0 and 360, and the cut fraction,
// where 5.7 gives 005° and not 006°.
TEST(SensorsGeodesyTest, CourseTexts)
{
    struct Case {
        double degrees;
        const char* text;
    } cases[] = {{-10, "350°"}, {370, "010°"}, {359.9, "359°"}, {360, "360°"}, {0, "000°"}, {5.7, "005°"}};
    for (const Case& c : cases)
        EXPECT_EQ(SensorsGeodesy::formattedCourse(c.degrees), c.text) << c.degrees;
}

TEST(SensorsGeodesyTest, UnitTexts)
{
    EXPECT_EQ(SensorsGeodesy::formattedDistance(-1, 1852, "nm"), "n/a");
    EXPECT_EQ(SensorsGeodesy::formattedDistance(1852, 1852, "nm"), "1.0 nm");
    // 1000 m is 3280.84 ft, which rounds up to 3281; altitudes are rounded, unlike courses, which
    // are cut.
    EXPECT_EQ(SensorsGeodesy::formattedAltitude(1000, 3.2808399, "ft"), "3281 ft");
    EXPECT_EQ(SensorsGeodesy::formattedSpeed(51.4444, 1.9438445, "kts"), "100 kts");
    EXPECT_EQ(SensorsGeodesy::formattedVerticalSpeed(2.54, 3.2808399), "500 ft/min");
    EXPECT_EQ(SensorsGeodesy::formattedVerticalSpeed(2.54, 1), "2.5 m/s");
    // With factor 1 the pressure loses its fraction and prints as a whole number. The inch case
    // below keeps two decimals: 1013.25 * 0.02953 is 29.92.
    EXPECT_EQ(SensorsGeodesy::formattedPressure(1013.25, 1, "hpa"), "1013 hpa");
    EXPECT_EQ(SensorsGeodesy::formattedPressure(1013.25, 0.0295300586467, "in"), "29.92 in");
}

// One point on each axis and two diagonals. The axis points with y = 0 exercise the division by
// zero, and {-1, -1} the half turn: atan(1) is 45, plus 180 is 225.
TEST(SensorsGeodesyTest, PlaneAngles)
{
    struct Case {
        Point to;
        float angle;
    } cases[] = {{{1, 0}, 90}, {{-1, 0}, 270}, {{0, -1}, 180}, {{0, 1}, 0}, {{1, 1}, 45}, {{-1, -1}, 225}};
    for (const Case& c : cases)
        EXPECT_NEAR(SensorsGeodesy::calcGeometricAngleFrom({0, 0}, c.to), c.angle, 1e-3) << c.to.x << "," << c.to.y;
}

TEST(SensorsGeodesyTest, DistancesAndBearingsOnTheSphere)
{
    // One degree of latitude on the sphere of radius 6372797.560856 m.
    const double degree = 6372797.560856 * M_PI / 180;
    EXPECT_NEAR(SensorsGeodesy::calcDistanceInMetersFromLon(7, 46, 7, 47), degree, 1e-6);
    // The second longitude, 9, must not count here, nor the second latitude, 50, in the lateral
    // case that follows: each is one plain degree of arc.
    EXPECT_NEAR(SensorsGeodesy::verticalDistanceFromLon(7, 46, 9, 47), degree, 1e-6);
    EXPECT_NEAR(SensorsGeodesy::lateralDistanceFromLon(0, 0, 1, 50), degree, 1e-6);
    EXPECT_NEAR(SensorsGeodesy::calcDistanceInMetersFromLon(0, 0, 180, 0), degree * 180, 1e-6);

    struct Case {
        Point from, to;
        double bearing;
    } cases[] = {{{7, 46}, {7, 47}, 0}, {{7, 46}, {7, 45}, 180}, {{0, 0}, {1, 0}, 90}, {{0, 0}, {-1, 0}, 270}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SensorsGeodesy::calcAngleFrom(c.from, c.to), c.bearing, 1e-9);
        EXPECT_NEAR(SensorsGeodesy::fastCalcAngleFrom(c.from, c.to), c.bearing, 1e-3);
    }
    // Slightly north of east, since the great circle between two points of equal northern latitude
    // bends towards the pole: about half a degree times sin 46°, or 0.36, is taken off 90.
    EXPECT_NEAR(SensorsGeodesy::calcAngleFromLatitude(46, 7, 46, 8), 89.64, 0.01);
}

TEST(SensorsGeodesyTest, GreatCircleAndDestinationPoints)
{
    Point start {7, 46};
    Point same = SensorsGeodesy::calcGreatCircleFrom(start, start, 0.5);
    EXPECT_EQ(same.x, 7);
    EXPECT_EQ(same.y, 46);

    Point middle = SensorsGeodesy::calcGreatCircleFrom({0, 0}, {10, 0}, 0.5);
    EXPECT_NEAR(middle.x, 5, 1e-5);
    EXPECT_NEAR(middle.y, 0, 1e-5);
    Point first = SensorsGeodesy::calcGreatCircleFrom({0, 0}, {10, 0}, 0);
    EXPECT_NEAR(first.x, 0, 1e-6);

    double longitude, latitude;
    // At 46° a degree of longitude is about 77 km, so 10 km due east adds roughly 0.13 degrees and
    // the latitude hardly moves.
    SensorsGeodesy::longitude(longitude, latitude, 10000, 90, 7, 46);
    EXPECT_GT(longitude, 7.12);
    EXPECT_LT(longitude, 7.14);
    EXPECT_NEAR(latitude, 46, 0.001);
    SensorsGeodesy::longitude(longitude, latitude, 0, 45, 7, 46);
    EXPECT_NEAR(longitude, 7, 1e-12);
    EXPECT_NEAR(latitude, 46, 1e-12);
}

}  // namespace
