#include "app/sensors/TimedSampleRing.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(TimedSampleRingTest, TheMeanCoversTheLatestSamplesUpToTheCapacity)
{
    struct Case {
        const char* what;
        int capacity;
        std::vector<std::pair<double, double>> added;
        bool hasMean;
        double meanTime, meanValue;
        int count;
    } cases[] = {
        {"empty", 3, {}, false, 0, 0, 0},
        {"one sample", 3, {{1, 10}}, true, 1, 10, 1},
        {"below the capacity", 3, {{1, 10}, {2, 20}}, true, 1.5, 15, 2},
        {"wrapped twice: the latest three", 3, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, true, 6, 6, 7},
        {"a time equal to the newest is dropped", 3, {{1, 10}, {2, 20}, {2, 99}}, true, 1.5, 15, 2},
        {"an earlier time empties the ring first", 3, {{5, 10}, {6, 20}, {4, 40}}, true, 4, 40, 1},
        {"an earlier time, then more", 3, {{5, 10}, {6, 20}, {1, 1}, {2, 3}}, true, 1.5, 2, 2},
        {"no capacity takes nothing", 0, {{1, 10}}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TimedSampleRing ring(c.capacity);
        for (const auto& [time, value] : c.added)
            ring.add(time, value);
        double meanTime = -7, meanValue = -7;
        ASSERT_EQ(ring.mean(meanTime, meanValue), c.hasMean) << c.what;
        EXPECT_EQ(ring.count(), c.count) << c.what;
        if (c.hasMean) {
            EXPECT_DOUBLE_EQ(meanTime, c.meanTime) << c.what;
            EXPECT_DOUBLE_EQ(meanValue, c.meanValue) << c.what;
        } else {
            EXPECT_EQ(meanTime, -7) << c.what << ": an empty ring leaves the values as they were";
            EXPECT_EQ(meanValue, -7) << c.what;
        }
    }
}

TEST(TimedSampleRingTest, ResetEmptiesTheRing)
{
    TimedSampleRing ring(20);
    for (int i = 1; i <= 25; ++i)
        ring.add(i * 0.02, i);
    double t, v;
    ASSERT_TRUE(ring.mean(t, v));
    EXPECT_DOUBLE_EQ(v, 15.5);  // 6 to 25
    ring.reset();
    EXPECT_FALSE(ring.mean(t, v));
    ring.add(0.01, 3);  // earlier than before the reset: taken as the first
    ASSERT_TRUE(ring.mean(t, v));
    EXPECT_EQ(v, 3);
}

}  // namespace
