#include "app/sensors/InputAdapterInternalIMU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "app/sensors/SensorsTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/motion/MotionSource.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/ui/UIDevice.h"

namespace {

constexpr double g = InputAdapterInternalIMU::kGravity;
constexpr double r = InputAdapterInternalIMU::kDegreesPerRadian;
constexpr double kDegree = M_PI / 180;

// A motion script holding one reading (g, rad/s) from its start.
std::shared_ptr<const MotionScript> still(CMAcceleration a, CMRotationRate w = {})
{
    std::ostringstream text;
    text << "0," << a.x << "," << a.y << "," << a.z << "," << w.x << "," << w.y << "," << w.z << "\n";
    return std::make_shared<const MotionScript>(MotionScript::read(text.str()));
}

TEST(InternalIMUAxesTest, DeviceAxesMapToTheAircraftsByOrientation)
{
    // Distinct readings, so a swapped axis or sign shows.
    const double ax = 0.1, ay = 0.2, az = 0.3, gx = 0.01, gy = 0.02, gz = 0.03;
    struct Case {
        int orientation;
        double accX, accY, accZ, roll, pitch, yaw;
    } cases[] = {
        {1, -g * az, g * ax, -g * ay, -r * gz, r * gx, -r * gy},
        {2, -g * az, -g * ax, g * ay, -r * gz, -r * gx, -r * gy},
        {3, -g * az, -g * ay, -g * ax, -r * gz, -r * gy, -r * gx},
        {4, -g * az, g * ay, g * ax, -r * gz, r * gy, -r * gx},
        {5, g * ay, g * ax, -g * az, r * gy, r * gx, -r * gz},
        {6, -g * az, g * ax, -g * ay, -r * gz, r * gx, -r * gy},  // face down maps like portrait
        {0, -g * az, g * ax, -g * ay, -r * gz, r * gx, -r * gy},
    };
    for (const Case& c : cases) {
        const InputAdapterInternalIMU::SensorRecord s =
            InputAdapterInternalIMU::mapAxes(c.orientation, ax, ay, az, gx, gy, gz);
        EXPECT_DOUBLE_EQ(s.acc.x, c.accX) << c.orientation;
        EXPECT_DOUBLE_EQ(s.acc.y, c.accY) << c.orientation;
        EXPECT_DOUBLE_EQ(s.acc.z, c.accZ) << c.orientation;
        EXPECT_DOUBLE_EQ(s.gyro.roll, c.roll) << c.orientation;
        EXPECT_DOUBLE_EQ(s.gyro.pitch, c.pitch) << c.orientation;
        EXPECT_DOUBLE_EQ(s.gyro.yaw, c.yaw) << c.orientation;
    }
}

// An adapter of its own over a filter of its own, sampled by the test (no
// thread) under a manual clock, with the manager made but not started.
class InternalIMUTest : public testing::Test {
protected:
    InternalIMUTest()
    {
        PlatformClock::setCurrent(&clock);
        StoragePaths::setResourcesPath(BaseString::stringWithCString("../../resources"));
    }
    ~InternalIMUTest() override
    {
        imu.reset();
        manager.reset();
        MotionSource::setScript(nullptr);
        UIDevice::currentDevice()->setProfile({});
        pool.reset();
        PlatformClock::setCurrent(nullptr);
    }
    void makeAdapter(int mode = InputAdapterInternalIMU::kModeAttitude)
    {
        imu = makeRef<InputAdapterInternalIMU>(mode, filter);
        imu->motionManager()->startAccelerometerUpdates();
        imu->motionManager()->startDeviceMotionUpdates();
    }
    // `count` samples 0.01 s apart, as the sampling timer takes them.
    void sample(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(0.01);
            imu->readSensors();
        }
    }

    std::optional<BaseAutoreleasePool> pool {std::in_place};
    TemporaryDevice device;
    ManualClock clock;
    AttitudeFilter filter;
    Ref<SensorsManager> manager = makeRef<SensorsManager>();
    Ref<InputAdapterInternalIMU> imu;
};

TEST_F(InternalIMUTest, OnAPhoneTheOrientationIsPortraitUntilACalibrationReadsIt)
{
    UIDevice::currentDevice()->setOrientation(UIDeviceOrientationLandscapeLeft);
    makeAdapter();
    EXPECT_EQ(imu->deviceOrientation(), 1);
    imu->calibrateAccelerometers();
    EXPECT_EQ(imu->deviceOrientation(), 3);

    UIDeviceProfile tablet;
    tablet.idiom = UIUserInterfaceIdiomPad;
    UIDevice::currentDevice()->setProfile(tablet);
    UIDevice::currentDevice()->setOrientation(UIDeviceOrientationLandscapeRight);
    makeAdapter();
    EXPECT_EQ(imu->deviceOrientation(), 4);
}

TEST_F(InternalIMUTest, ThePitchZeroCountsOnlyForTheOrientationItWasMeasuredIn)
{
    struct Case {
        int storedOrientation;
        double storedPitchZero;
        int deviceOrientation;
        float expected;
    } cases[] = {
        {3, 0.1, 1, 0},
        {1, 0.1, 1, 0.1f},
        {4, -0.2, 4, -0.2f},
    };
    makeAdapter();
    for (const Case& c : cases) {
        storeSetting("deviceOrientation", NSNumber::numberWithLongLong(c.storedOrientation));
        storeSetting("pitchZero", NSNumber::numberWithDouble(c.storedPitchZero));
        imu->setDeviceOrientation(c.deviceOrientation);
        imu->loadCalibrationOffsets();
        EXPECT_FLOAT_EQ(imu->pitchZero(), c.expected) << c.storedOrientation << " → " << c.deviceOrientation;
    }
}

TEST_F(InternalIMUTest, ACalibrationStoresThePitchOfTheMountingAndLevelsTheFilter)
{
    // Portrait, pitched up 5° in its mount: gravity partly along the screen's normal.
    const double mount = 5 * kDegree;
    MotionSource::setScript(still({0, -std::cos(mount), -std::sin(mount)}));
    makeAdapter();
    sample(200);
    ASSERT_TRUE(imu->updateManager(manager.get()));
    EXPECT_NEAR(std::fabs(manager->state().pitch), 5, 0.2) << "the mount shows as pitch before the calibration";

    CapturingDiagnostics diagnostics;
    imu->calibrateAccelerometers();
    EXPECT_NEAR(imu->pitchZero(), -mount, 1e-4);
    auto* stored = dynamic_cast<NSNumber*>(
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String("pitchZero").get()).get());
    ASSERT_TRUE(stored);
    EXPECT_NEAR(stored->doubleValue(), -mount, 1e-4);
    const std::string log = diagnostics.text();
    const std::size_t at = log.find("Calibration offset ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NEAR(std::stod(log.substr(at + 19)), -5, 0.01) << "degrees";

    sample(300);
    ASSERT_TRUE(imu->updateManager(manager.get()));
    EXPECT_NEAR(manager->state().pitch, 0, 0.2) << "level once the offset is taken out";
    EXPECT_NEAR(manager->state().roll, 0, 0.2);
}

TEST_F(InternalIMUTest, AnEmptyRingKeepsThePitchAndRollHandedOverLast)
{
    MotionSource::setScript(still({0.2, -0.98, 0}));
    makeAdapter();
    sample(100);
    ASSERT_TRUE(imu->updateManager(manager.get()));
    const SensorsState before = manager->state();
    ASSERT_FALSE(std::isnan(before.roll));
    ASSERT_GT(std::fabs(before.roll), 1);

    // The calibration empties the rings; the sensors thread asks before the next step.
    imu->calibrateAccelerometers();
    imu->setDirty(true);
    ASSERT_TRUE(imu->updateManager(manager.get()));
    EXPECT_EQ(manager->state().roll, before.roll);
    EXPECT_EQ(manager->state().pitch, before.pitch);
}

TEST_F(InternalIMUTest, TheFilterStepsOnEverySecondSampleAndTheSlipFollowsTheRawLateralReading)
{
    MotionSource::setScript(still({0.5, -1, 0}));
    makeAdapter();
    EXPECT_FALSE(imu->dirty());
    // The slip low-pass: 0.9 of the raw reading each filter step.
    const float expectedSlip[] = {0.45f, 0.495f, 0.4995f};
    for (int step = 0; step < 3; ++step) {
        sample(1);  // a filter step (the even calls)
        EXPECT_EQ(filter.stepCounter(), step + 1);
        EXPECT_FLOAT_EQ(imu->slip(), expectedSlip[step]);
        sample(1);  // sampling only
        EXPECT_EQ(filter.stepCounter(), step + 1);
    }
    EXPECT_TRUE(imu->dirty());
    EXPECT_TRUE(imu->attitudeValid());
    EXPECT_GT(imu->TMR8(), 0);
    // The filtered lateral axis has not caught up with the raw one yet.
    EXPECT_LT(imu->sensors().acc.y, 0.5 * g * 0.5);
}

TEST_F(InternalIMUTest, SlipOnlyHandsOverTheSlipAlone)
{
    MotionSource::setScript(still({0.3, -1, 0}));
    makeAdapter(InputAdapterInternalIMU::kModeSlipOnly);
    manager->updateState([](SensorsState& s) { s.pitch = 7; });
    imu->readAcceleration();
    ASSERT_TRUE(imu->updateManager(manager.get()));
    EXPECT_FLOAT_EQ(static_cast<float>(manager->state().slip), 0.27f);
    EXPECT_EQ(manager->state().pitch, 7);
    EXPECT_FALSE(manager->state().isAttitudeValid);
    EXPECT_FALSE(imu->updateManager(manager.get())) << "nothing new";
}

// The shared adapter named in the stored attitude layout, run by its own
// thread and the sensors thread under the lockstep clock.
class InternalIMUThreadTest : public testing::Test, protected SensorsFixture {
protected:
    ~InternalIMUThreadTest() override { MotionSource::setScript(nullptr); }
    void startWithIMU()
    {
        storeSetting("locationSources", entries({sourceEntry("InputAdapterSystemGPS", false, true)}));
        storeSetting("attitudeSources", entries({sourceEntry("InputAdapterInternalIMU", true, false)}));
        makeManager();
        start();
        // The stored non-standard entry comes first, before the simulators' default entries.
        ASSERT_FALSE(manager->attitudeSources().empty());
        imu = manager->attitudeSources()[0];
        ASSERT_EQ(imu->adapterClass().name(), "InputAdapterInternalIMU");
        ASSERT_EQ(imu->status(), InputAdapterAbstract::kStatusConnected);
    }
    // The sensors thread and, while it runs, the adapter's walk each step.
    void runThreads(double seconds, std::size_t threads = 2)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.01) {
            clock.advance(0.01);
            clock.settle(threads);
            while (loop->runOnce()) {
            }
        }
    }
    Ref<InputAdapterAbstract> imu;
};

struct Turn {
    double speed, rate;
};

void PrintTo(const Turn& turn, std::ostream* out)
{
    *out << turn.speed << " m/s at " << turn.rate / kDegree << " deg/s";
}

class InternalIMUTurnTest : public InternalIMUThreadTest, public testing::WithParamInterface<Turn> {};

TEST_P(InternalIMUTurnTest, ThePublishedBankFollowsSpeedAndTurnRate)
{
    // Upright in portrait (gravity along −y of the device). Level for 4 s
    // (the filter starts again 1.5 s after the start), then a roll into the
    // turn over 3 s and the steady turn: bank φ with tan φ = v·ω/g, body
    // rates p = dφ/dt, q = ω·sin φ, r = ω·cos φ, specific force g / cos φ
    // along the aircraft's vertical. Portrait maps the aircraft's vertical to
    // −y of the device, its pitch rate to x and its yaw and roll rates to −y
    // and −z.
    //
    // Tolerance 0.25°. The gyros are exact and agree with the accelerometer,
    // so the filter has no start error to work off; what remains is the
    // 0.4 s mean of the rings and the low-pass delay (0.1 s) while the bank
    // still moves, gone once it is steady, and float rounding over a minute
    // of steps (under 0.05°).
    const Turn c = GetParam();
    const double bank = std::atan(c.speed * c.rate / g);
    const double rollStart = 5, rollTime = 3;
    std::ostringstream script;
    for (int i = 0; i <= 6000; ++i) {
        const double t = i * 0.01;
        const double phi = bank * std::clamp((t - rollStart) / rollTime, 0.0, 1.0);
        const double p = t > rollStart && t < rollStart + rollTime ? bank / rollTime : 0;
        const double w = g * std::tan(phi) / c.speed;
        script << t << ",0," << -1 / std::cos(phi) << ",0," << w * std::sin(phi) << "," << -w * std::cos(phi) << ","
               << -p << "\n";
    }
    MotionSource::setScript(std::make_shared<const MotionScript>(MotionScript::read(script.str())));
    startWithIMU();
    manager->updateState([&](SensorsState& s) { s.speed = c.speed; });

    runThreads(3);
    EXPECT_TRUE(manager->state().isAttitudeValid);
    EXPECT_NEAR(manager->state().roll, 0, 0.2) << "level before the turn";
    runThreads(27);
    const SensorsState s = manager->state();
    EXPECT_NEAR(s.roll, bank / kDegree, 0.25) << c.speed << " m/s, " << c.rate / kDegree << "°/s";
    EXPECT_NEAR(s.pitch, 0, 0.25);
    EXPECT_NEAR(s.accelerationZ, 1 / std::cos(bank), 0.01);

    // After a stop the next walk takes the attitude as invalid and the accelerations as 0.
    imu->stopAdapter();
    runThreads(0.05, 1);
    EXPECT_FALSE(manager->state().isAttitudeValid);
    EXPECT_EQ(manager->state().accelerationX, 0);
    EXPECT_EQ(manager->state().accelerationZ, 0);
}

INSTANTIATE_TEST_SUITE_P(Turns, InternalIMUTurnTest,
                         testing::Values(Turn {50, 3 * kDegree}, Turn {40, -6 * kDegree}, Turn {30, 10 * kDegree}));

}  // namespace
