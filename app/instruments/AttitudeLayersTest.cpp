#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/instruments/CompassRulerLayer.h"
#include "app/instruments/RotatingLayer.h"
#include "app/instruments/InstrumentTestSupport.h"

namespace {

// A simple camera looking along a heading with a horizontal field of view.
class SimpleCamera : public HeadingsRenderer {
public:
    bool updateHeadings(int count, const float* headings, float* positions, uint8_t* visible) override
    {
        if (!placing)
            return false;
        for (int i = 0; i < count; ++i) {
            const double off = std::remainder(headings[i] - heading, 360.0);
            positions[i] = static_cast<float>(0.5 + off / fieldOfView);
            visible[i] = std::fabs(off) < fieldOfView / 2;
        }
        return true;
    }
    double heading = 0, fieldOfView = 70;
    bool placing = true;
};

TEST(AttitudeLayersTest, TheLadderShowsTheRungsAroundThePitch)
{
    Ref<PitchLayer> ladder = PitchLayer::pitchLayer();
    ladder->setIsIPad(false);
    struct Case {
        float pitch, lowest, highest;
    } cases[] = {{0, -20, 20}, {47, 20, 60}, {-47, -60, -20}, {85, 60, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        ladder->setPitchValue(c.pitch);
        std::vector<PitchLayer::Rung> rungs = ladder->rungs();
        ASSERT_FALSE(rungs.empty());
        EXPECT_EQ(rungs.front().angle, c.highest);
        EXPECT_EQ(rungs.back().angle, c.lowest);
        for (const auto& r : rungs)
            EXPECT_LE(std::fabs(r.y - 512), 300);
    }
    ladder->setPitchValue(0);
    const auto rungs = ladder->rungs();
    EXPECT_NEAR(rungs[rungs.size() / 2].y, 512, 1e-9);  // the horizon at the middle
    EXPECT_EQ(rungs[rungs.size() / 2].kind, PitchLayer::RungKind::horizon);

    // A rung further than 300 points is left out, whatever the layer's height.
    ladder->setViewBounds(CGRectMake(0, 0, 320, 2000));
    for (const auto& r : ladder->rungs())
        EXPECT_LE(std::fabs(r.y - 512), 300) << r.angle;
    EXPECT_LT(ladder->rungs().size(), rungs.size());

    ladder->setPitchValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(ladder->pitchValue(), 0);
}

TEST(AttitudeLayersTest, RollTurnsTheWindowAndANaNRollLeavesItButStillPassesThePitch)
{
    Ref<RotatingLayer> roll = RotatingLayer::rotationLayer();
    Ref<PitchContainerLayer> container = PitchContainerLayer::pitchContainer();
    Ref<PitchLayer> ladder = PitchLayer::pitchLayer();
    container->embedScale(ladder.get());
    roll->embedPitch(container.get());
    EXPECT_NEAR(container->step(), 1024.0 / 180, 1e-4);
    ASSERT_EQ(roll->sublayers().size(), 2u);

    roll->setPitch(5, 30);
    EXPECT_NEAR(AbstractLayer::layerRotation(container.get()), -30 * M_PI / 180, 1e-9);
    EXPECT_EQ(ladder->pitchValue(), 5);
    roll->setPitch(8, std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(AbstractLayer::layerRotation(container.get()), -30 * M_PI / 180, 1e-9);
    EXPECT_EQ(ladder->pitchValue(), 8);
}

TEST(AttitudeLayersTest, TheHeadingRulerLabelsAndFollowsTheDeclination)
{
    Ref<CompassRulerLayer> ruler = CompassRulerLayer::layerWithHeight(30, 260);
    ASSERT_EQ(ruler->markers().size(), 72u);
    const char* expected[] = {"N", "", "10", "", "20"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ruler->markers()[static_cast<std::size_t>(i)], expected[i]);
    EXPECT_EQ(ruler->markers()[18], "E");
    EXPECT_EQ(ruler->markers()[20], "100");
    EXPECT_EQ(ruler->markers()[70], "350");
    EXPECT_EQ(ruler->markersSizes()[1], 0);

    SimpleCamera camera;
    camera.heading = 3.0;
    ruler->setXRenderer(&camera);
    ruler->setCameraAngle(70);
    auto xOf = [&](const std::string& label) {
        for (const auto& m : ruler->placedMarks())
            if (m.label == label)
                return m.x;
        return -1.0;
    };
    EXPECT_NEAR(xOf("N"), 130 - 3.0 / 70 * 260, 1e-3);
    ruler->updateMarkersWithDeclination(3.0);
    EXPECT_NEAR(xOf("N"), 130, 1e-3);  // "N" now at the heading 3.0
    ruler->updateMarkersWithDeclination(3.4);
    EXPECT_EQ(ruler->markersValues()[0], 3.0f);
    EXPECT_TRUE(ruler->isDeclinationKnown());

    ruler->updateMarkersWithDeclination(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(ruler->isDeclinationKnown());
    EXPECT_EQ(ruler->markersValues()[0], 0.0f);
    for (float v : ruler->markersValues())
        EXPECT_TRUE(std::isfinite(v));

    camera.placing = false;
    EXPECT_TRUE(ruler->placedMarks().empty());
}

}  // namespace
