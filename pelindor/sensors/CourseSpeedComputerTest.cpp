#include "pelindor/sensors/CourseSpeedComputer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/GeoUtilities.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"

namespace {

// Degrees of longitude along the equator (or of latitude along a meridian) for a distance.
double degreesFor(double metres)
{
    return metres / GeoUtilities::kEarthRadius * 180 / M_PI;
}

TEST(CourseSpeedComputerTest, SpeedAndCourseFromTwoPositions)
{
    auto computer = adoptRef(new CourseSpeedComputer());
    computer->add(0, 10, 1000);
    EXPECT_EQ(computer->speed(), 0);
    EXPECT_EQ(computer->course(), 0);

    // 100 m due east in one second: the first samples fill their windows.
    computer->add(0, 10 + degreesFor(100), 1001);
    EXPECT_NEAR(computer->speed(), 100, 1e-6);
    EXPECT_NEAR(computer->course(), 90, 1e-9);
}

TEST(CourseSpeedComputerTest, TimesNotAfterThePreviousAreIgnored)
{
    auto computer = adoptRef(new CourseSpeedComputer());
    computer->add(0, 10, 1000);
    // Same time, then an older one: neither moves the previous position.
    computer->add(0, 10 + degreesFor(500), 1000);
    computer->add(0, 10 + degreesFor(500), 999);
    EXPECT_EQ(computer->speed(), 0);
    computer->add(degreesFor(50), 10, 1002);
    EXPECT_NEAR(computer->speed(), 25, 1e-6);
    EXPECT_NEAR(computer->course(), 0, 1e-9);
}

TEST(CourseSpeedComputerTest, ANegativeTimeStandsForNow)
{
    BaseDate::setClock([] { return 2000.0; });
    auto computer = adoptRef(new CourseSpeedComputer());
    computer->add(0, 10, 1000);
    computer->add(0, 10 + degreesFor(300), -1);
    const double speed = computer->speed();
    // Now is the previous time: a later position at an earlier time is ignored.
    computer->add(0, 10 + degreesFor(900), 1999);
    BaseDate::setClock(nullptr);
    EXPECT_NEAR(speed, 0.3, 1e-9);
    EXPECT_NEAR(computer->speed(), 0.3, 1e-9);
}

TEST(CourseSpeedComputerTest, TheCourseHoldsWhileTheSpeedIsLow)
{
    auto computer = adoptRef(new CourseSpeedComputer());
    double lon = 10, t = 1000;
    computer->add(0, lon, t);
    computer->add(0, lon += degreesFor(100), t += 1);
    ASSERT_NEAR(computer->course(), 90, 1e-9);
    // Standing still until the smoothed speed is 0.
    for (int i = 0; i < 3; ++i)
        computer->add(0, lon, t += 1);
    ASSERT_NEAR(computer->speed(), 0, 1e-9);
    const double held = computer->course();

    // Standing, then creeping north and south at speeds up to 1.4 m/s (the
    // smoothed speed stays at or below 1.5): the course does not move.
    double lat = 0;
    const double creeps[] = {0, 0, 0.9, 1.4, 1.4, 1.4, 0.9, -1.4, -1.4, -1.4};
    for (double creep : creeps) {
        computer->add(lat += degreesFor(creep), lon, t += 1);
        EXPECT_LE(computer->speed(), 1.5);
        EXPECT_EQ(computer->course(), held) << "creeping at " << creep;
    }
    EXPECT_NEAR(computer->speed(), 1.4, 1e-6);

    // Above 1.5 m/s the bearings count again, and fill the window.
    for (int i = 0; i < 5; ++i)
        computer->add(lat, lon += degreesFor(-1.6), t += 1);
    EXPECT_NEAR(computer->speed(), 1.6, 1e-6);
    EXPECT_NEAR(computer->course(), 270, 1e-6);
}

TEST(CourseSpeedComputerTest, AResetForgetsThePreviousPosition)
{
    auto computer = adoptRef(new CourseSpeedComputer());
    computer->add(0, 10, 5000);
    computer->add(0, 10 + degreesFor(100), 5001);
    computer->reset();
    EXPECT_EQ(computer->speed(), 0);
    EXPECT_EQ(computer->course(), 0);
    // An earlier time than before the reset is taken, as the first position.
    computer->add(0, 20, 100);
    EXPECT_EQ(computer->speed(), 0);
    computer->add(degreesFor(-20), 20, 101);
    EXPECT_NEAR(computer->speed(), 20, 1e-6);
    EXPECT_NEAR(computer->course(), 180, 1e-9);
}

// A track of GeoUtilities' own great-circle points, one second apart, gives
// back the speed it was laid out with and the course it was set on.
TEST(CourseSpeedComputerTest, FollowsAGreatCircleTrack)
{
    struct Track {
        double latitude, longitude, course, length;
        int seconds;
    };
    const Track tracks[] = {
        {46.5, 7.0, 60, 2000, 33},   {46.5, 7.0, 0, 3000, 60},    {-33.9, 151.2, 179.5, 1500, 20},
        {51.5, -0.1, 270, 2000, 50}, {64.1, -21.9, 355, 2500, 40}, {0.5, 179.99, 90, 2000, 25},
    };
    for (const Track& track : tracks) {
        const BasePoint end = GeoUtilities::destinationPoint(track.length, track.course, track.longitude, track.latitude);
        const double speed =
            GeoUtilities::distanceBetween(track.latitude, track.longitude, end.y, end.x) / track.seconds;
        auto computer = adoptRef(new CourseSpeedComputer());
        for (int i = 0; i <= track.seconds; ++i) {
            const BasePoint point = GeoUtilities::intermediatePoint(track.longitude, track.latitude, end.x, end.y,
                                                                    double(i) / track.seconds);
            computer->add(point.y, point.x, 1.7e9 + i);
        }
        // Equal steps of the arc, one second apart, at times near 1.7e9 s
        // (resolution 2.4e-7 s): the speed is exact to a few parts in 10⁷.
        EXPECT_NEAR(computer->speed(), speed, speed * 1e-6) << track.course;
        // A great circle's bearing turns by about Δλ·sin φ along it: at most
        // 0.025° over these tracks of a few kilometres.
        EXPECT_NEAR(GeoUtilities::angleDifference(computer->course(), track.course), 0, 0.05) << track.course;
        EXPECT_LT(computer->course(), 360);
    }
}

}  // namespace
