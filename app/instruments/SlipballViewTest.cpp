#include "app/instruments/SlipballView.h"

#include "app/instruments/InstrumentTestSupport.h"
#include "app/sensors/AccelerationManager.h"
#include "platform/motion/UIAcceleration.h"
#include "platform/motion/UIAccelerometer.h"

namespace {

class SlipballViewTest : public InstrumentTest {
protected:
    // Samples of a steady lateral reading, enough for the low-pass to settle.
    static void hold(AccelerationManager* manager, double x)
    {
        Ref<UIAcceleration> sample = makeRef<UIAcceleration>(x, 0.0, -1.0, 0.0);
        for (int i = 0; i < 300; ++i)
            manager->accelerometer_didAccelerate(UIAccelerometer::sharedAccelerometer(), sample.get());
    }
};

TEST_F(SlipballViewTest, TheBallMovesWithTwiceTheLateralAccelerationAndRunsUpTheTube)
{
    Ref<SlipballView> ball = makeRef<SlipballView>(CGRectMake(0, 55, 320, 40));
    Ref<AccelerationManager> manager = makeRef<AccelerationManager>();
    ASSERT_GT(ball->ballOrigin().x, 0);
    const double centred = ball->ballOrigin().x;
    struct Case {
        double accelerationX;
        double dx, y;
    } cases[] = {
        {0, 0, 4},
        {0.5, 0.9 * 160, -4},
        {-0.25, -0.5 * 0.9 * 160, 0},
        {1.0, 2 * 0.9 * 160, -12},  // not limited: beyond the tube
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerationX);
        hold(manager.get(), c.accelerationX);
        EXPECT_NEAR(ball->acceleration(), 2 * c.accelerationX, 1e-6);
        EXPECT_NEAR(ball->ballOrigin().x - centred, c.dx, 1e-3);
        EXPECT_NEAR(ball->ballOrigin().y, c.y, 1e-4);
    }
}

TEST_F(SlipballViewTest, ACalibrationSurvivesARestart)
{
    Ref<SlipballView> ball = makeRef<SlipballView>(CGRectMake(0, 55, 320, 40));
    {
        Ref<AccelerationManager> manager = makeRef<AccelerationManager>();
        hold(manager.get(), 0.1);  // the device leans in its holder
        manager->calibrate();
    }
    Ref<AccelerationManager> restarted = makeRef<AccelerationManager>();
    hold(restarted.get(), 0.1);
    EXPECT_NEAR(ball->acceleration(), 0, 1e-6);
    EXPECT_NEAR(ball->ballOrigin().y, 4, 1e-6);
    hold(restarted.get(), 0.35);
    EXPECT_NEAR(ball->acceleration(), 0.5, 1e-5);
}

}  // namespace
