#include "pelindor/sensors/AlphaBetaFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AlphaBetaFilterTest, SmoothsTheWindowFromItsOldestSample)
{
    // Expected values by hand: the first sample is its own estimate; the
    // second moves alpha (a quarter) of the way from it; the rate grows by
    // beta times each residual.
    const double beta = AlphaBetaFilter::beta;
    const double third = 2 + 8 * beta + 0.25 * (8 - (2 + 8 * beta));
    struct Case {
        const char* name;
        unsigned size;
        std::vector<double> samples;
        unsigned stored;
        double last, previous;
    };
    const Case cases[] = {
        {"no sample", 3, {}, 0, 0, 0},
        {"one sample reads 0", 3, {5}, 1, 0, 0},
        {"two samples", 3, {0, 8}, 2, 2, 0},
        {"three samples", 3, {0, 8, 8}, 3, third, 2},
        {"a constant stays", 4, {3, 3, 3, 3, 3, 3}, 4, 3, 3},
        // The window of two drops the oldest sample each time and starts over
        // from the new oldest one.
        {"the window slides", 2, {0, 8, 8}, 2, 8, 8},
        {"the window slides again", 2, {0, 8, 8, 4}, 2, 7, 8},
        {"a window of one never has two values", 1, {1, 2, 3}, 1, 0, 0},
        {"a window of 0 is a window of one", 0, {1, 2}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        AlphaBetaFilter filter(c.size);
        for (double sample : c.samples)
            filter.alpha_beta(sample);
        EXPECT_EQ(filter.numberOfSamples(), c.stored) << c.name;
        EXPECT_NEAR(filter.lastValue(), c.last, 1e-12) << c.name;
        EXPECT_NEAR(filter.previousValue(), c.previous, 1e-12) << c.name;
    }
}

TEST(AlphaBetaFilterTest, FollowsARampWithASmallLag)
{
    // A steady climb of 1 per sample over a long window: the rate estimate
    // builds up, so the lag of the smoothed value stays well under the lag of
    // a plain alpha smoother (1/alpha - 1 = 3 samples): within one sample here.
    AlphaBetaFilter filter(60);
    for (int i = 0; i < 60; ++i)
        filter.alpha_beta(i);
    EXPECT_LT(filter.lastValue(), 59);
    EXPECT_GT(filter.lastValue(), 58);
    EXPECT_NEAR(filter.lastValue() - filter.previousValue(), 1, 0.2);
}

}  // namespace
