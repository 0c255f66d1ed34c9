/*
 * Tests the motion manager and the shared accelerometer on a clock that moves only under the
 * test's control, with scripts as the source of samples. The fixture installs the clock and the
 * resting state and afterwards resets what is shared by the process, so that the tests do not
 * depend on their order.
 */
#include "platform/motion/CMMotionManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/motion/MotionSource.h"
#include "platform/motion/UIAccelerometer.h"

namespace {

// The motion sensors under a manual clock, at rest unless a test plays a script.
class MotionTest : public testing::Test {
protected:
    MotionTest()
    {
        PlatformClock::setCurrent(&clock);
        MotionSource::setScript(nullptr);
    }
    // Removes the delegate first, then empties the run loop while the manual clock is still in
    // place. The clock is released last but before the member itself is destroyed; otherwise the
    // platform would be left with a pointer to a dead object.
    ~MotionTest() override
    {
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        MotionSource::setScript(nullptr);
        CMMotionManager::setDeviceSensors(true, true);
        PlatformClock::setCurrent(nullptr);
    }

    // Starts the script anew; `factor` is the number of script seconds that pass in one clock
    // second.
    void play(const char* text, double factor = 1)
    {
        MotionSource::setScript(std::make_shared<const MotionScript>(MotionScript::read(text)), factor);
    }

    ManualClock clock;
};

TEST_F(MotionTest, ASensorReadsNilUntilItsUpdatesStartAndRestsLyingFaceUp)
{
    auto manager = makeRef<CMMotionManager>();
    // The manager is new, so each sensor is still off and gives nil.
    EXPECT_FALSE(manager->accelerometerData());
    EXPECT_FALSE(manager->deviceMotion());
    EXPECT_FALSE(manager->gyroData());
    manager->startAccelerometerUpdates();
    manager->startDeviceMotionUpdates();
    ASSERT_TRUE(manager->accelerometerData());
    ASSERT_TRUE(manager->deviceMotion());
    EXPECT_DOUBLE_EQ(manager->accelerometerData()->acceleration().z, -1);
    EXPECT_DOUBLE_EQ(manager->accelerometerData()->acceleration().x, 0);
    EXPECT_DOUBLE_EQ(manager->deviceMotion()->rotationRate().z, 0);
    manager->stopAccelerometerUpdates();
    // Stopping one sensor must not touch another: device motion goes on.
    EXPECT_FALSE(manager->accelerometerData());
    EXPECT_TRUE(manager->deviceMotion());
}

TEST_F(MotionTest, AScriptPlaysOnTheClockTimesTheFactor)
{
    auto manager = makeRef<CMMotionManager>();
    manager->startAccelerometerUpdates();
    manager->startGyroUpdates();
    // Both rounds expect the same values. At factor 4 the first half second of the script takes
    // 0.125 seconds on the clock.
    for (double factor : {1.0, 4.0}) {
        play("1,0.2,0,-1,0,0,0.5\n3,-0.2,0,-1,0,0,-0.5\n", factor);
        struct Step {
            double advance;  // script seconds
            double ax, gz;
        };
        // The steps add up to script times 0.5, 1.0, 2.9 and 3.0: at rest before the first sample,
        // on it, just before the second, and on the second.
        const Step steps[] = {{0.5, 0, 0}, {0.5, 0.2, 0.5}, {1.9, 0.2, 0.5}, {0.1, -0.2, -0.5}};
        for (const Step& step : steps) {
            clock.advance(step.advance / factor);
            EXPECT_DOUBLE_EQ(manager->accelerometerData()->acceleration().x, step.ax) << factor;
            EXPECT_DOUBLE_EQ(manager->gyroData()->rotationRate().z, step.gz) << factor;
        }
    }
}

TEST_F(MotionTest, ADeviceWithoutAGyroOffersNoRotation)
{
    // Has to come before the starts, because a start looks up whether the sensor is there.
    CMMotionManager::setDeviceSensors(false, false);
    auto manager = makeRef<CMMotionManager>();
    EXPECT_FALSE(manager->isGyroAvailable());
    EXPECT_FALSE(manager->isDeviceMotionAvailable());
    EXPECT_FALSE(manager->isMagnetometerAvailable());
    // These starts have no effect, so the readings stay nil and the magnetometer inactive.
    manager->startDeviceMotionUpdates();
    manager->startGyroUpdates();
    manager->startMagnetometerUpdates();
    EXPECT_FALSE(manager->deviceMotion());
    EXPECT_FALSE(manager->gyroData());
    EXPECT_FALSE(manager->isMagnetometerActive());
}

// Collects the x value of each sample; the length of the list is the number of callbacks.
class CountingAccelerometerDelegate : public UIAccelerometerDelegate {
public:
    void accelerometer_didAccelerate(UIAccelerometer*, UIAcceleration* acceleration) override
    {
        xs.push_back(acceleration->x());
    }
    std::vector<double> xs;
};

TEST_F(MotionTest, TheSharedAccelerometerSamplesAtItsIntervalOnlyWhileItHasADelegate)
{
    // The device rests until 0.5 seconds, so the x values must change from 0 to 0.3 halfway
    // through the run.
    play("0.5,0.3,0,-1,0,0,0\n");
    UIAccelerometer* accelerometer = UIAccelerometer::sharedAccelerometer();
    CountingAccelerometerDelegate delegate;
    accelerometer->setUpdateInterval(1.0 / 16);  // exact in binary, so the count is exact
    accelerometer->setDelegate(&delegate);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
    // One second at 16 samples a second. The size is asserted because front() and back() need a
    // list that is not empty.
    ASSERT_EQ(delegate.xs.size(), 16u);
    EXPECT_DOUBLE_EQ(delegate.xs.front(), 0);
    EXPECT_DOUBLE_EQ(delegate.xs.back(), 0.3);
    // Ends the sampling: another second on the run loop must leave the count at 16. It also takes
    // the local delegate away before it goes out of scope.
    accelerometer->setDelegate(nullptr);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
    EXPECT_EQ(delegate.xs.size(), 16u);
}

}  // namespace
