/*
 * Checks how script text becomes samples and which sample holds at a given time, including times
 * outside the script, faulty lines and a script without any line.
 */
#include "platform/motion/MotionScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MotionScriptTest, SamplesHoldUntilTheNextAndTheDeviceRestsBeforeTheFirst)
{
    // Mixes in what is left out without counting as skipped: the line of column names, a comment
    // and an empty line. One sample ends in CRLF, which must not spoil its last number.
    const MotionScript script = MotionScript::read("time,ax,ay,az,gx,gy,gz\n"
                                                   "# level, then a turn\n"
                                                   "1,0,0,-1,0,0,0\n"
                                                   "2.5,0.1,-0.2,-0.98,0.01,0.02,0.3\r\n"
                                                   "\n"
                                                   "4,0,0,-1,0,0,0\n");
    ASSERT_EQ(script.samples.size(), 3u);
    EXPECT_EQ(script.skipped, 0u);
    struct Case {
        double at;
        double ax, az, gz;
    };
    // A sample counts from its exact time (2.5) until just before the next (3.99), and the last
    // one holds for good (100).
    const Case cases[] = {
        {0, 0, -1, 0}, {0.99, 0, -1, 0}, {2.5, 0.1, -0.98, 0.3}, {3.99, 0.1, -0.98, 0.3}, {100, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const MotionScript::Sample sample = script.sampleAt(c.at);
        EXPECT_DOUBLE_EQ(sample.acceleration.x, c.ax) << c.at;
        EXPECT_DOUBLE_EQ(sample.acceleration.z, c.az) << c.at;
        EXPECT_DOUBLE_EQ(sample.rotationRate.z, c.gz) << c.at;
    }
    EXPECT_DOUBLE_EQ(script.sampleAt(3).acceleration.y, -0.2);
    EXPECT_DOUBLE_EQ(script.sampleAt(3).rotationRate.y, 0.02);
}

TEST(MotionScriptTest, BadLinesArePassedOverWithTheirLineAndTheRestKept)
{
    struct Case {
        const char* bad;
        const char* problem;
    };
    // An empty field still counts as a field, so "0,,-1" is reported as not a number and not as a
    // wrong count. The last case is earlier than the good line at second 1.
    const Case cases[] = {
        {"1.5,0,0,-1,0,0", "line 2: 6 fields instead of 7"},
        {"1.5", "line 2: 1 fields instead of 7"},
        {"1.5,0,0,-1,0,0,0,0", "line 2: 8 fields instead of 7"},
        {"1.5,0,0,-1,0,0,x", "line 2: a field is not a number"},
        {"1.5,0,,-1,0,0,0", "line 2: a field is not a number"},
        {"0.5,0,0,-1,0,0,0", "line 2: time runs backwards"},
    };
    for (const Case& c : cases) {
        const MotionScript script =
            MotionScript::read(std::string("1,0,0,-1,0,0,0\n") + c.bad + "\n2,0.5,0,-1,0,0,0\n");
        EXPECT_EQ(script.samples.size(), 2u) << c.bad;
        EXPECT_EQ(script.skipped, 1u) << c.bad;
        EXPECT_EQ(script.problems, std::vector<std::string>{c.problem}) << c.bad;
        EXPECT_DOUBLE_EQ(script.sampleAt(2).acceleration.x, 0.5) << c.bad;
    }
}

TEST(MotionScriptTest, AnEmptyScriptLeavesTheDeviceLyingStill)
{
    const MotionScript script = MotionScript::read("");
    EXPECT_TRUE(script.samples.empty());
    // With no samples any time gives the default sample: 1 g down and no rotation.
    const MotionScript::Sample sample = script.sampleAt(10);
    EXPECT_DOUBLE_EQ(sample.acceleration.x, 0);
    EXPECT_DOUBLE_EQ(sample.acceleration.y, 0);
    EXPECT_DOUBLE_EQ(sample.acceleration.z, -1);
    EXPECT_DOUBLE_EQ(sample.rotationRate.z, 0);
}

}  // namespace
