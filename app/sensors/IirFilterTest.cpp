#include "app/sensors/IirFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The steady amplitude, in dB, of a sine of `hertz` sampled at 100 Hz.
double gainAt(double hertz)
{
    IirFilter filter;
    double peak = 0;
    for (int n = 0; n < 1000; ++n) {
        const double y = filter.step(std::sin(2 * M_PI * hertz * n / 100));
        if (n >= 800)
            peak = std::max(peak, std::fabs(y));
    }
    return 20 * std::log10(peak);
}

TEST(IirFilterTest, PassesSlowMotionAndStopsVibration)
{
    struct Case {
        double hertz, lowestDb, highestDb;
    } cases[] = {
        {0.5, -0.05, 0.05},
        {5, -2.3, -1.7},
        {10, -51, -49},
        {20, -60, -45},
    };
    for (const Case& c : cases) {
        const double gain = gainAt(c.hertz);
        EXPECT_GE(gain, c.lowestDb) << c.hertz << " Hz";
        EXPECT_LE(gain, c.highestDb) << c.hertz << " Hz";
    }
    IirFilter filter;
    double y = 0;
    for (int n = 0; n < 500; ++n)
        y = filter.step(9.81);
    EXPECT_NEAR(y, 9.81, 1e-9) << "unity gain at rest";
}

TEST(IirFilterTest, TheImpulseResponseFollowsTheDirectForm)
{
    // y[n] = Σ b[k]·x[n−k] − Σ a[k]·y[n−k] with x an impulse.
    const double b[] = {0.00427359023679906, -0.00703310223591352, 0.0044322280128647};
    const double a1 = -3.88549501493305, a2 = 6.14009675314905;
    const double y0 = b[0], y1 = b[1] - a1 * y0, y2 = b[2] - a1 * y1 - a2 * y0;
    IirFilter filter;
    EXPECT_DOUBLE_EQ(filter.step(1), y0);
    EXPECT_DOUBLE_EQ(filter.step(0), y1);
    EXPECT_DOUBLE_EQ(filter.step(0), y2);

    // Reset forgets the past: the impulse gives the same response again.
    filter.reset();
    EXPECT_DOUBLE_EQ(filter.step(1), y0);
    EXPECT_DOUBLE_EQ(filter.step(0), y1);
}

}  // namespace
