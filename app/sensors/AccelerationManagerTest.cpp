#include "app/sensors/AccelerationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/motion/MotionSource.h"
#include "platform/testing/NSStringText.h"

namespace {

// A device of its own (for the user defaults) under a manual clock, the
// motion script set by the test; every "AccelerationUpdate" is counted with
// the filtered value it announced.
class AccelerationManagerTest : public testing::Test {
protected:
    AccelerationManagerTest()
    {
        PlatformClock::setCurrent(&clock);
        MotionSource::setScript(nullptr);
        NSNotificationCenter::defaultCenter()->addObserver(
            this,
            [this](NSNotification* notification) {
                const auto* manager = dynamic_cast<const AccelerationManager*>(notification->object());
                ASSERT_TRUE(manager);
                announced.push_back(manager->accelerationX());
            },
            nsString(AccelerationManager::kAccelerationUpdate).get(), nullptr);
    }
    ~AccelerationManagerTest() override
    {
        NSNotificationCenter::defaultCenter()->removeObserver(this);
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        MotionSource::setScript(nullptr);
        PlatformClock::setCurrent(nullptr);
    }

    // The device reads x = `x` g from `from` seconds on, at rest before.
    void play(double from, double x)
    {
        const std::string line = std::to_string(from) + "," + std::to_string(x) + ",0,-1,0,0,0\n";
        MotionSource::setScript(std::make_shared<const MotionScript>(MotionScript::read(line)));
    }

    static void runFor(double seconds)
    {
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds).get());
    }

    static void storeCalibration(double value)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithDouble(value),
                                                          nsString(AccelerationManager::kCalibrationKey));
    }

    TemporaryDevice device;
    ManualClock clock;
    std::vector<double> announced;
};

TEST_F(AccelerationManagerTest, AStepIsFollowedAsAFirstOrderLowPassFifteenTimesASecond)
{
    play(0, 0.3);
    auto manager = makeRef<AccelerationManager>();
    manager->enable(true);
    EXPECT_DOUBLE_EQ(UIAccelerometer::sharedAccelerometer()->updateInterval(), 1.0 / 15);
    runFor(2.5);
    // 37 or 38 samples, as the sums of the interval round.
    ASSERT_GE(announced.size(), 37u);
    ASSERT_LE(announced.size(), 38u);
    EXPECT_DOUBLE_EQ(manager->raw_accelerationX(), 0.3);
    // 63 % of the step after ten samples (not nine), 90 % after 22 (not 21).
    EXPECT_LT(announced[8], 0.63 * 0.3);
    EXPECT_GE(announced[9], 0.63 * 0.3);
    EXPECT_LT(announced[20], 0.9 * 0.3);
    EXPECT_GE(announced[21], 0.9 * 0.3);
    for (std::size_t i = 1; i < announced.size(); ++i)
        EXPECT_GT(announced[i], announced[i - 1]) << i;
    EXPECT_NEAR(manager->accelerationX(), 0.3, 0.3 * std::pow(0.9, 36) + 1e-12);
    EXPECT_LE(manager->accelerationX(), 0.3);
    EXPECT_EQ(manager->accelerationY(), 0);
    EXPECT_EQ(manager->accelerationZ(), 0);
}

TEST_F(AccelerationManagerTest, DisabledItAnnouncesNothingAndKeepsItsValueThenContinuesFromIt)
{
    play(0, 0.2);
    auto manager = makeRef<AccelerationManager>();
    manager->enable(true);
    runFor(0.5);
    manager->enable(false);
    const double kept = manager->accelerationX();
    const std::size_t heard = announced.size();
    ASSERT_GT(heard, 0u);
    play(0, -0.5);
    runFor(2);
    EXPECT_EQ(announced.size(), heard);
    EXPECT_EQ(manager->accelerationX(), kept);
    EXPECT_DOUBLE_EQ(UIAccelerometer::sharedAccelerometer()->updateInterval(), 1.0 / 15) << "the interval stays";

    manager->enable(true);
    runFor(0.1);
    ASSERT_EQ(announced.size(), heard + 1);
    EXPECT_DOUBLE_EQ(manager->accelerationX(), 0.1 * -0.5 + 0.9 * kept);
}

TEST_F(AccelerationManagerTest, TheCalibrationIsStoredAsAFloatAndCentresTheReading)
{
    play(0, 0.12);
    auto manager = makeRef<AccelerationManager>();
    EXPECT_EQ(manager->calibrationOffset(), 0) << "nothing stored yet";
    manager->enable(true);
    runFor(0.1);
    manager->calibrate();
    manager->enable(false);
    EXPECT_EQ(manager->calibrationOffset(), double(-0.12f));
    const Ref<NSObject> stored =
        NSUserDefaults::standardUserDefaults()->objectForKey(nsString(AccelerationManager::kCalibrationKey).get());
    const auto* number = dynamic_cast<const NSNumber*>(stored.get());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->doubleValue(), double(-0.12f));

    // The next launch reads it back, and a constant reading converges to the centre.
    auto next = makeRef<AccelerationManager>();
    EXPECT_EQ(next->calibrationOffset(), double(-0.12f));
    next->enable(true);
    runFor(10);
    EXPECT_NEAR(next->accelerationX(), 0, 1e-6);
    EXPECT_FLOAT_EQ(next->calibratedAngleFromAngle(1.0f), 0.88f);
}

TEST_F(AccelerationManagerTest, AStoredOffsetCancelsTheMountsReading)
{
    storeCalibration(0.05);
    play(0, -0.05);
    auto manager = makeRef<AccelerationManager>();
    EXPECT_EQ(manager->calibrationOffset(), double(0.05f));
    manager->enable(true);
    runFor(10);
    EXPECT_NEAR(manager->accelerationX(), 0, 1e-6);
    manager->enable(false);
}

TEST_F(AccelerationManagerTest, AnInclinationBecomesARotationInDegreesAndIsAnnounced)
{
    auto manager = makeRef<AccelerationManager>();
    const struct {
        float radians;
        double degrees;
    } cases[] = {{0, 0}, {float(M_PI / 2), -90}, {-0.5f, 28.6478897}};
    for (const auto& c : cases) {
        announced.clear();
        manager->updateToInclinationInRadians(c.radians);
        EXPECT_NEAR(manager->rotation(), c.degrees, 1e-5) << c.radians;
        EXPECT_EQ(announced.size(), 1u);
    }
}

}  // namespace
