#include "pelindor/instruments/DialScales.h"

#include <gtest/gtest.h>

TEST(DialScalesTest, SpeedDialsCompressTheirFirstSector)
{
    struct Case {
        double value;
        bool kmh;
        double degrees;
    } cases[] = {
        {0, false, 0}, {20, false, 18}, {40, false, 36}, {100, false, 144}, {220, false, 360}, {260, false, 432},
        {40, true, 18}, {80, true, 36}, {440, true, 360},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DialScales::speedAngle(c.value, c.kmh), c.degrees, 1e-9) << c.value << (c.kmh ? " km/h" : "");
}

TEST(DialScalesTest, VariometerNeedleIsLimitedToFullScale)
{
    struct Case {
        double metresPerSecond;
        bool metres;
        double degrees;
    } cases[] = {
        {0, false, -90}, {2.54, false, -54}, {-2.54, false, -126}, {50, false, 54}, {-50, false, -234},
        {4, true, -18}, {12, true, 54}, {-8, true, -234},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DialScales::varioAngle(c.metresPerSecond, c.metres), c.degrees, 0.02) << c.metresPerSecond;
}
