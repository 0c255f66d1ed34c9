#include "pelindor/sensors/AttitudeFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/CapturingDiagnostics.h"

namespace {

constexpr double g = 9.81;
constexpr double kDegree = M_PI / 180;

// Specific force of a still aircraft at roll φ and pitch θ (radians), as the
// filter's axes read it (level: (0, 0, g)).
void setAttitude(AttitudeFilter::Input& input, double roll, double pitch)
{
    input.accX = float(-g * std::sin(pitch));
    input.accY = float(g * std::cos(pitch) * std::sin(roll));
    input.accZ = float(g * std::cos(pitch) * std::cos(roll));
}

void setRates(AttitudeFilter::Input& input, double roll, double pitch, double yaw)
{
    input.rollRate = float(roll / kDegree);
    input.pitchRate = float(pitch / kDegree);
    input.yawRate = float(yaw / kDegree);
}

std::vector<float> stateOf(const AttitudeFilter& filter)
{
    return {filter.state(), filter.state() + AttitudeFilter::kStates};
}

std::vector<float> covarianceOf(const AttitudeFilter& filter)
{
    return {filter.covariance(), filter.covariance() + AttitudeFilter::kStates * AttitudeFilter::kStates};
}

void step(AttitudeFilter& filter, int count)
{
    for (int i = 0; i < count; ++i)
        filter.attitudeFilterStep();
}

TEST(AttitudeFilterTest, ALevelStartStaysLevelAndOnlyTheCovarianceMoves)
{
    AttitudeFilter filter;
    setAttitude(filter.input(), 0, 0);
    filter.attitudeFilterReset();
    EXPECT_EQ(stateOf(filter), (std::vector<float> {1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(filter.output().roll, 0);
    EXPECT_EQ(filter.output().pitch, 0);
    const std::vector<float> start = covarianceOf(filter);
    EXPECT_EQ(start[1 * 7 + 1], 0.01f);
    EXPECT_EQ(start[5 * 7 + 5], 1e-4f);

    // The first step after a reset only counts.
    step(filter, 1);
    EXPECT_EQ(covarianceOf(filter), start);
    EXPECT_EQ(filter.stepCounter(), 1);

    // No rotation and a measurement equal to the prediction: q stays, the
    // covariance of the observed components (roll and pitch) shrinks.
    step(filter, 50);
    EXPECT_EQ(stateOf(filter), (std::vector<float> {1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(filter.output().roll, 0);
    EXPECT_EQ(filter.output().pitch, 0);
    EXPECT_EQ(filter.output().yaw, 0);
    const std::vector<float> after = covarianceOf(filter);
    EXPECT_LT(after[1 * 7 + 1], start[1 * 7 + 1] / 2);
    EXPECT_LT(after[2 * 7 + 2], start[2 * 7 + 2] / 2);
}

TEST(AttitudeFilterTest, TheResetTakesRollAndPitchFromTheAccelerations)
{
    struct Case {
        double roll, pitch;
    };
    const Case cases[] = {{30, 0}, {0, 10}, {-45, 0}, {20, -15}, {-60, 35}, {150, 5}};
    for (const Case& c : cases) {
        AttitudeFilter filter;
        setAttitude(filter.input(), c.roll * kDegree, c.pitch * kDegree);
        filter.attitudeFilterReset();
        EXPECT_NEAR(filter.output().roll, c.roll, 1e-4) << c.roll << "/" << c.pitch;
        EXPECT_NEAR(filter.output().pitch, c.pitch, 1e-4) << c.roll << "/" << c.pitch;
        // The quaternion holds the same attitude: steps with no rotation and
        // that same measurement read it back through the Euler angles.
        step(filter, 3);
        EXPECT_NEAR(filter.output().roll, c.roll, 1e-3) << c.roll << "/" << c.pitch;
        EXPECT_NEAR(filter.output().pitch, c.pitch, 1e-3) << c.roll << "/" << c.pitch;
        EXPECT_NEAR(filter.output().yaw, 0, 1e-3) << c.roll << "/" << c.pitch;
    }
}

TEST(AttitudeFilterTest, TheResetSurvivesOutOfRangeAndClearedAccelerations)
{
    AttitudeFilter filter;
    // Braking harder than 1 g along x: pitch up to its limit, not "not a number".
    filter.input().accX = -12;
    filter.input().accZ = 2;
    filter.attitudeFilterReset();
    EXPECT_NEAR(filter.output().pitch, 90, 1e-4);

    // A cleared input (as after a calibration) restarts level.
    filter.input().speed = 40;
    filter.input().clear();
    EXPECT_EQ(filter.input().speed, 0);
    filter.attitudeFilterReset();
    EXPECT_EQ(stateOf(filter), (std::vector<float> {1, 0, 0, 0, 0, 0, 0}));
}

TEST(AttitudeFilterTest, TheBiasEstimateStopsAtItsLimit)
{
    // A gyro reading a constant 0.1 rad/s about x on a still, level aircraft:
    // the bias that would cancel it (-0.1) lies beyond the 0.05 limit.
    AttitudeFilter filter;
    setAttitude(filter.input(), 0, 0);
    filter.attitudeFilterReset();
    setRates(filter.input(), 0.1, 0, 0);
    float lowest = 0;
    for (int i = 0; i < 50 * 30; ++i) {
        filter.attitudeFilterStep();
        for (int b = 4; b < 7; ++b)
            ASSERT_LE(std::fabs(filter.state()[b]), 0.05f) << "step " << i;
        lowest = std::min(lowest, filter.state()[4]);
    }
    EXPECT_EQ(lowest, -0.05f);
}

TEST(AttitudeFilterTest, TheMeasurementVarianceFollowsRotationAndSpecificForce)
{
    // Each noise term moves a fifth of the way to its target per step:
    // after k updates it holds target · (1 - 0.8^k). Biases stay out of the
    // rates, so the rate term's target is exactly the gain times |ω|.
    struct Case {
        const char* name;
        double rollRate, yawRate;  // rad/s
        double accZ;
        int updates;
        double expected;
    };
    const double rise10 = 1 - std::pow(0.8, 10), rise3 = 1 - std::pow(0.8, 3);
    const Case cases[] = {
        {"still and level", 0, 0, g, 10, 1},
        {"1 rad/s: near 2000 within ten steps", 1, 0, g, 10, 1 + 2000 * rise10},
        {"1 rad/s after three steps", 0, 1, g, 3, 1 + 2000 * rise3},
        {"2 g of specific force", 0, 0, 2 * g, 10, 1 + 200 * g * rise10},
        {"both", 0.6, 0.8, 1.5 * g, 10, 1 + (2000 + 100 * g) * rise10},
    };
    for (const Case& c : cases) {
        AttitudeFilter filter;
        filter.settings().biasInRates = 0;
        filter.input().accZ = float(c.accZ);
        filter.attitudeFilterReset();
        setRates(filter.input(), c.rollRate, 0, c.yawRate);
        step(filter, c.updates + 1);
        EXPECT_NEAR(filter.settings().adaptiveVariance, c.expected, c.expected * 1e-4) << c.name;
    }
}

TEST(AttitudeFilterTest, TheAccelerometerBarelyCorrectsDuringFastRotation)
{
    // Started level, the accelerometer shows a 20° bank while the aircraft
    // turns at 1 rad/s about its yaw axis (which moves neither roll nor
    // pitch). With the adaptive variance (about 2000) the filter moves far
    // less in one second than with the fixed variance of 4.
    auto rollAfterOneSecond = [](int16_t adaptive) {
        AttitudeFilter filter;
        filter.settings().adaptiveNoise = adaptive;
        filter.settings().centripetalCompensation = 0;
        setAttitude(filter.input(), 0, 0);
        filter.attitudeFilterReset();
        setAttitude(filter.input(), 20 * kDegree, 0);
        setRates(filter.input(), 0, 0, 1);
        step(filter, 51);
        return filter.output().roll;
    };
    const float fixed = rollAfterOneSecond(0);
    const float adaptive = rollAfterOneSecond(1);
    EXPECT_GT(fixed, 10) << "the fixed variance lets the accelerometer in";
    EXPECT_GT(adaptive, 0);
    EXPECT_LT(adaptive, fixed / 5);
}

TEST(AttitudeFilterTest, TheCentripetalPartOfATurnIsNotTakenForBank)
{
    // Level, 50 m/s, yawing at 0.1 rad/s: the accelerometer reads the
    // centripetal part (0, -5, 0) on top of gravity. Compensated, the
    // prediction equals it and the attitude stays level; uncompensated, the
    // filter banks towards atan(5 / 9.81) = -27°.
    auto rollAfter = [](int16_t compensation) {
        AttitudeFilter filter;
        filter.settings().centripetalCompensation = compensation;
        setAttitude(filter.input(), 0, 0);
        filter.attitudeFilterReset();
        filter.input().speed = 50;
        filter.input().accY = -5;
        setRates(filter.input(), 0, 0, 0.1);
        step(filter, 50 * 20 + 1);
        return filter.output().roll;
    };
    EXPECT_NEAR(rollAfter(1), 0, 1e-3);
    EXPECT_LT(rollAfter(0), -10);
}

TEST(AttitudeFilterTest, ACoordinatedTurnSettlesAtItsBank)
{
    // A level turn at speed v and rate ω, synthesised exactly: bank φ with
    // tan φ = v·ω/g; body rates p = 0, q = ω·sin φ, r = ω·cos φ; specific
    // force (0, 0, g / cos φ). The filter starts level (the reset sees no
    // lateral force) and must find the bank through the centripetal model.
    //
    // Tolerance. The sensors are exact and carry no bias, so any error left
    // is start error not yet worked off. Within seconds the accelerometer
    // removes the bulk of it, but in a turn one reading cannot tell a bank
    // error e from a rate bias δ: a yaw-rate bias shifts the predicted
    // lateral force by -v·δ, as a bank error of v·δ/g does. The filter puts
    // part of the start error into its bias estimates and sheds it only as
    // those biases fail to turn the attitude the way they should, over
    // minutes. So after ten minutes the biases must have fallen well below
    // their limit (under 1e-3 rad/s, a fiftieth of it), and the bank and
    // pitch errors must lie within what the remaining biases can hide,
    // v·|b|/g, plus 0.05° for float rounding (1e-7 per step on q over 30000
    // steps, under 0.01°) and the second-order terms of the model.
    struct Case {
        double speed, rate;
    };
    const Case cases[] = {{50, 3 * kDegree}, {40, -3 * kDegree}, {70, 0.1}, {30, 6 * kDegree}};
    for (const Case& c : cases) {
        const double bank = std::atan(c.speed * c.rate / g);
        AttitudeFilter filter;
        filter.input().accZ = float(g / std::cos(bank));
        filter.attitudeFilterReset();
        ASSERT_EQ(filter.output().roll, 0);
        filter.input().speed = float(c.speed);
        setRates(filter.input(), 0, c.rate * std::sin(bank), c.rate * std::cos(bank));
        step(filter, 50 * 600 + 1);

        const float* b = filter.state() + 4;
        const double bias = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
        EXPECT_LT(bias, 1e-3) << c.speed << " m/s, " << c.rate << " rad/s";
        const double tolerance = c.speed * bias / g / kDegree + 0.05;
        EXPECT_NEAR(filter.output().roll, bank / kDegree, tolerance) << c.speed << " m/s, " << c.rate << " rad/s";
        EXPECT_NEAR(filter.output().pitch, 0, tolerance) << c.speed << " m/s, " << c.rate << " rad/s";
    }
}

TEST(AttitudeFilterTest, ASingularInnovationCovarianceLeavesTheStateAsItWas)
{
    // With no measurement noise the innovation covariance of a level
    // attitude has a zero row (a level attitude does not move the vertical
    // reading to first order): it cannot be inverted.
    CapturingDiagnostics diagnostics;
    AttitudeFilter filter;
    filter.settings().adaptiveNoise = 0;
    filter.settings().fixedMeasurementVariance = 0;
    setAttitude(filter.input(), 0, 0);
    filter.attitudeFilterReset();
    filter.input().accY = 1;
    step(filter, 1);
    const std::vector<float> state = stateOf(filter), covariance = covarianceOf(filter);
    const AttitudeFilter::Output output = filter.output();

    step(filter, 5);
    EXPECT_EQ(stateOf(filter), state);
    EXPECT_EQ(covarianceOf(filter), covariance);
    EXPECT_EQ(filter.output().roll, output.roll);
    EXPECT_EQ(filter.output().pitch, output.pitch);
    EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "pelindor.sensors").find("sgetrf failed with error code"),
              std::string::npos)
        << diagnostics.text();

    // With noise the same input is taken again.
    filter.settings().fixedMeasurementVariance = 4;
    step(filter, 1);
    EXPECT_NE(stateOf(filter), state);
    EXPECT_GT(filter.output().roll, 0);
}

TEST(AttitudeFilterTest, TheMonotonicClockIsTheInstalledOneToTheMicrosecond)
{
    ManualClock clock;
    PlatformClock::setCurrent(&clock);
    const double start = AttitudeFilter::monotonicSeconds();
    clock.advance(0.0200017);
    const double later = AttitudeFilter::monotonicSeconds();
    const double reference = clock.monotonicSeconds();
    PlatformClock::setCurrent(nullptr);
    EXPECT_NEAR(later - start, 0.020001, 1.01e-6);
    EXPECT_LE(later, reference);
    EXPECT_GT(later, reference - 1e-6);
    EXPECT_NEAR(later * 1e6, std::round(later * 1e6), 1e-3);
}

}  // namespace
