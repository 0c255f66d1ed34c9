#include "app/sensors/SensorsState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SensorsStateTest, SmallGrowingVerticalSpeedsAreNoise)
{
    struct Case {
        double stored, incoming, expected;
    } cases[] = {
        {0.1, 0.2, 0},     {0.5, 0.2, 0.2}, {0.1, -0.3, 0},    {0.0, 0.35, 0},
        {0.0, 0.36, 0.36}, {0.3, 0.3, 0.3}, {-2.0, -1.0, -1.0}, {0.1, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        SensorsState s;
        s.verticalSpeedMPS = c.stored;
        s.setVerticalSpeed(c.incoming);
        EXPECT_EQ(s.verticalSpeedMPS, c.expected) << c.stored << " then " << c.incoming;
    }
}

TEST(SensorsStateTest, TheVerticalSpeedStepAimsAtTheNewValueOnlyWhileAClimbRateIsKnown)
{
    SensorsState s;
    s.setVerticalSpeed(5);
    EXPECT_EQ(s.vertSpeedStep, 0);

    s.isRateOfClimbValid = true;
    s.setVerticalSpeed(5);
    EXPECT_DOUBLE_EQ(s.vertSpeedStep, 5.0 / 25);
    s.lastVertSpeed = 0.1;
    s.verticalSpeedMPS = 0.1;
    s.setVerticalSpeed(0.36);  // above 0.3 the new value is the target
    EXPECT_DOUBLE_EQ(s.vertSpeedStep, (0.36 - 0.1) / 25);
    // A small growth over the displayed value is aimed at 0.
    s.lastVertSpeed = 0.05;
    s.verticalSpeedMPS = 0.28;
    s.updateSmoothVerticalSpeed();
    EXPECT_DOUBLE_EQ(s.vertSpeedStep, -0.05 / 25);
}

TEST(SensorsStateTest, HeadingsFollowEachOtherThroughTheVariation)
{
    struct Case {
        double variation, trueHeading, magneticHeading;
    } cases[] = {{2, 10, 8}, {2, 1, 359}, {-3, 358, 1}, {0, 0, 0}};
    for (const Case& c : cases) {
        SensorsState s;
        s.setMagneticVariation(c.variation);
        s.setTrueHeading(c.trueHeading);
        EXPECT_DOUBLE_EQ(s.magneticHeading, c.magneticHeading) << c.variation << " " << c.trueHeading;
        EXPECT_TRUE(s.isHeadingValid);
        SensorsState back;
        back.setMagneticVariation(c.variation);
        back.setMagneticHeading(c.magneticHeading);
        EXPECT_DOUBLE_EQ(back.trueHeading, c.trueHeading);
    }
}

TEST(SensorsStateTest, AnUnknownVariationKeepsTheLastKnownOne)
{
    SensorsState s;
    s.setMagneticVariation(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.magneticVariation, 0);
    EXPECT_FALSE(s.isMagneticVariationKnown);
    s.setMagneticVariation(4);
    EXPECT_TRUE(s.isMagneticVariationKnown);
    s.setMagneticVariation(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.magneticVariation, 4);
    EXPECT_FALSE(s.isMagneticVariationKnown);
    s.course = 2;
    EXPECT_EQ(s.magneticCourse(), 358);
    EXPECT_EQ(s.bestMagneticHeading(), 358);
}

TEST(SensorsStateTest, TheDisplayedCourseTakesTheShortWayRoundAndMayRestOn360)
{
    SensorsState s;
    s.lastCourse = 359;
    s.course = 1;
    s.updateSmoothCourse();
    EXPECT_NEAR(s.courseStep, 2.0 / 25 * 0.85, 1e-12);  // +2°, not -358°
    for (int tick = 0; tick < 25; ++tick)
        EXPECT_TRUE(s.interpolateCourse().anyChanged);
    EXPECT_NEAR(s.lastCourse, 0.7, 1e-9);  // through 360 into the low degrees

    SensorsState resting;
    resting.lastCourse = 359.75;
    resting.courseStep = 0.25;
    resting.interpolateCourse();
    EXPECT_DOUBLE_EQ(resting.lastCourse, 360.0);  // 360 stays until the next step

    SensorsState close;
    close.lastCourse = 10;
    close.course = 10.2;
    close.updateSmoothCourse();
    EXPECT_EQ(close.courseStep, 0);
    EXPECT_EQ(close.lastCourse, 10.2);
}

TEST(SensorsStateTest, SpeedAndAltitudeStepTowardsTheirTargetsBeyondASmallDeadBand)
{
    struct Case {
        double lastSpeed, speed, speedStep;
        double lastAltitude, altitude, altitudeStep;
    } cases[] = {
        {0, 10, 10.0 / 25, 0, 100, 100.0 / 25},
        {10, 10.05, 0, 100, 100.5, 0},
        {10, 9.8, -0.2 / 25, 100, 99, -1.0 / 25},
    };
    for (const Case& c : cases) {
        SensorsState s;
        s.lastSpeed = c.lastSpeed;
        s.speed = c.speed;
        s.lastAltitude = c.lastAltitude;
        s.altitude = c.altitude;
        s.updateSmoothCourse();
        EXPECT_NEAR(s.speedStep, c.speedStep, 1e-12);
        EXPECT_NEAR(s.altitudeStep, c.altitudeStep, 1e-12);
        if (c.speedStep == 0) {
            EXPECT_EQ(s.lastSpeed, c.speed);
        }
        if (c.altitudeStep == 0) {
            EXPECT_EQ(s.lastAltitude, c.altitude);
        }
    }
    SensorsState pressure;
    pressure.isPressureValid = true;
    pressure.calibratedAirPressureAltitude = 1000;
    pressure.altitude = 300;
    pressure.updateSmoothCourse();
    EXPECT_DOUBLE_EQ(pressure.altitudeStep, 1000.0 / 25);
}

TEST(SensorsStateTest, ATickReportsWhatMoved)
{
    SensorsState s;
    EXPECT_FALSE(s.interpolateCourse().anyChanged);
    s.vertSpeedStep = 0.1;
    SensorsState::Tick tick = s.interpolateCourse();
    EXPECT_TRUE(tick.anyChanged);
    EXPECT_TRUE(tick.verticalSpeedChanged);
    s.clearSmoothing();
    s.altitudeStep = 1;
    tick = s.interpolateCourse();
    EXPECT_TRUE(tick.anyChanged);
    EXPECT_FALSE(tick.verticalSpeedChanged);
    EXPECT_EQ(s.lastAltitude, 1);
}

TEST(SensorsStateTest, AnImpossibleGPSAltitudeReadsAsZeroAndStaysZero)
{
    struct Case {
        double altitude, read;
    } cases[] = {{70000, 0}, {-600, 0}, {59000, 59000}, {-400, -400}};
    for (const Case& c : cases) {
        SensorsState s;
        s.altitude = c.altitude;
        s.verticalAccuracy = 10;
        double accuracy, value;
        bool fromPressure = true;
        EXPECT_TRUE(s.getAltitude(accuracy, value, fromPressure));
        EXPECT_EQ(value, c.read);
        EXPECT_EQ(s.altitude, c.read);
        EXPECT_FALSE(fromPressure);
        EXPECT_EQ(accuracy, 10);
    }
    SensorsState pressure;
    pressure.isPressureValid = true;
    pressure.pressureOffsethPa = 10;
    pressure.setRawPressureAltitude(1000);
    pressure.verticalAccuracy = 400;
    double accuracy, value;
    bool fromPressure = false;
    EXPECT_FALSE(pressure.getAltitude(accuracy, value, fromPressure));
    EXPECT_TRUE(fromPressure);
    EXPECT_FLOAT_EQ(value, 1000 + 10 * 28 * 0.3048);
}

TEST(SensorsStateTest, AccuracyLevelsAndValidity)
{
    struct Case {
        bool valid;
        double horizontal, vertical;
        int level;
        bool nav, speedAndCourse;
    } cases[] = {
        {false, 5, 5, 0, false, false},   {true, -1, 5, 0, false, false},  {true, 8000, 5, 0, false, false},
        {true, 20, 50, 4, true, true},    {true, 20, 150, 3, true, true},  {true, 60, 10, 3, true, true},
        {true, 20, -1, 3, true, true},    {true, 500, 10, 2, true, false}, {true, 6000, 10, 1, false, false},
    };
    for (const Case& c : cases) {
        SensorsState s;
        s.isLocationValid = c.valid;
        s.horizontalAccuracy = c.horizontal;
        s.verticalAccuracy = c.vertical;
        EXPECT_EQ(s.accuracyLevel(), c.level) << c.horizontal << " " << c.vertical;
        EXPECT_EQ(s.accuracyValidForNav(), c.nav) << c.horizontal;
        EXPECT_EQ(s.accuracyValidForSpeedAndCourse(), c.speedAndCourse) << c.horizontal;
    }
}

TEST(SensorsStateTest, ReadersPreferAirDataWhereItIsKnown)
{
    SensorsState s;
    s.speed = 40;
    s.airspeed = 45;
    s.altitude = 500;
    s.calibratedAirPressureAltitude = 520;
    s.course = 90;
    EXPECT_EQ(s.bestSpeed(), 40);
    EXPECT_EQ(s.bestAltitude(), 500);
    EXPECT_EQ(s.bestTrueHeading(), 90);
    s.isAirspeedValid = s.isPressureValid = true;
    s.setTrueHeading(95);
    EXPECT_EQ(s.bestSpeed(), 45);
    EXPECT_EQ(s.bestAltitude(), 520);
    EXPECT_EQ(s.bestTrueHeading(), 95);
    s.lastVertSpeed = 3;
    EXPECT_EQ(s.displayedVerticalSpeed(), 0);
    s.isRateOfClimbValid = true;
    EXPECT_EQ(s.displayedVerticalSpeed(), 3);
}

}  // namespace
