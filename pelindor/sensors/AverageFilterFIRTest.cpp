#include "pelindor/sensors/AverageFilterFIR.h"

#include <gtest/gtest.h>

#include <vector>

#include "pelindor/sensors/AngleFilterFIR.h"
#include "qlx/core/BaseRef.h"

namespace {

// A step of a feed: a sample, or a reset when `reset` is set; then the value
// the filter must read.
struct Step {
    double sample;
    double expected;
    bool reset = false;
};

struct Feed {
    const char* name;
    uint8_t size;
    std::vector<Step> steps;
};

void run(AverageFilterFIR* filter, const Feed& feed)
{
    int index = 0;
    for (const Step& step : feed.steps) {
        if (step.reset)
            filter->reset();
        else
            filter->add(step.sample);
        EXPECT_NEAR(filter->value(), step.expected, 1e-9) << feed.name << ", step " << index;
        ++index;
    }
}

TEST(AverageFilterFIRTest, AveragesTheLastSamplesAfterTheFirstFillsTheWindow)
{
    const Feed feeds[] = {
        {"2, 4, 6, 8 over three", 3, {{2, 2}, {4, 8.0 / 3}, {6, 4}, {8, 6}}},
        {"window of one", 1, {{5, 5}, {7, 7}, {-3, -3}}},
        {"the window wraps", 2, {{1, 1}, {3, 2}, {5, 4}, {7, 6}, {9, 8}}},
        {"a reset reads 0 and the next sample fills the window", 3,
         {{2, 2}, {4, 8.0 / 3}, {0, 0, true}, {10, 10}, {13, 11}, {16, 13}}},
        {"a window of 0 is a window of one", 0, {{4, 4}, {6, 6}}},
    };
    for (const Feed& feed : feeds) {
        auto filter = adoptRef(new AverageFilterFIR(feed.size));
        EXPECT_EQ(filter->value(), 0) << feed.name;
        run(filter, feed);
    }
}

TEST(AngleFilterFIRTest, AveragesAcrossTheSeamAndFoldsIntoOneTurn)
{
    const Feed feeds[] = {
        // The first sample is unwrapped around the zeroed window: 350 is kept
        // as -10 in every slot; the average -3.33 reads 356.67, not 180.
        {"350 then 10", 3, {{350, 350}, {10, 360 - 10.0 / 3}}},
        {"359, 1, 3", 3, {{359, 359}, {1, 360 - 1.0 / 3}, {3, 1}}},
        {"10 then 350", 3, {{10, 10}, {350, 10.0 / 3}}},
        // A difference of exactly 180 is taken as -180.
        {"half a turn", 3, {{90, 90}, {270, 30}}},
        {"turning on through several turns", 3,
         {{0, 0}, {100, 100.0 / 3}, {200, 100}, {300, 200}, {40, 300}, {140, 40}}},
        // After a reset the newest stored sample (500) anchors the unwrapping
        // of the first sample, which then fills the window.
        {"after a reset", 3,
         {{0, 0}, {100, 100.0 / 3}, {200, 100}, {300, 200}, {40, 300}, {140, 40}, {0, 0, true}, {350, 350},
          {20, 0}}},
    };
    for (const Feed& feed : feeds) {
        auto filter = adoptRef(new AngleFilterFIR(feed.size));
        run(filter, feed);
    }
}

TEST(AngleFilterFIRTest, ATinyNegativeAverageReadsZeroNotAFullTurn)
{
    auto filter = adoptRef(new AngleFilterFIR(3));
    filter->add(0);
    filter->add(-1e-14);
    EXPECT_GE(filter->value(), 0);
    EXPECT_LT(filter->value(), 360);
    EXPECT_NEAR(filter->value(), 0, 1e-9);
}

}  // namespace
