/*
 * Estimates roll, pitch and yaw with an extended Kalman filter whose seven states are a quaternion
 * and three rate biases. A reset takes the first attitude from the accelerations in input_; each
 * later step turns it by the rates, corrects it with the accelerations and writes the angles to
 * output_. The state x_, its covariance P_ and the scratch matrices are shared by the prediction
 * and the correction, so these must run one after the other, and a correction that fails puts the
 * state before the prediction back.
 */
#include "pelindor/sensors/AttitudeFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pelindor/sensors/FloatMatrix.h"
#include "platform/foundation/PlatformClock.h"

namespace {

constexpr int n = AttitudeFilter::kStates;
constexpr int m = AttitudeFilter::kMeasurements;
constexpr float g = 9.81f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.295776f;
// Half the 0.02 s step of the quaternion's first-order integration.
constexpr float kHalfStep = 0.01f;
// Each step counts as this long whatever time has really passed; it is twice kHalfStep, and the
// two have to change together.
constexpr float kStep = 0.02f;
// The noise terms move a fifth of the way to their targets per step.
constexpr float kNoiseTermGain = 10;

// asin of a value that rounding or a strong acceleration may carry just past ±1.
float boundedAsin(float value)
{
    return std::asin(std::clamp(value, -1.0f, 1.0f));
}

}  // namespace

void AttitudeFilter::Input::clear()
{
    rollRate = pitchRate = yawRate = 0;
    accX = accY = accZ = 0;
    speed.store(0, std::memory_order_relaxed);
    lastRoll = lastPitch = lastYaw = 0;
}

AttitudeFilter& AttitudeFilter::sharedFilter()
{
    static AttitudeFilter shared;
    return shared;
}

// The defaults come first because the reset copies the initial variances from settings_ into P_.
AttitudeFilter::AttitudeFilter()
{
    attitudeFilterDefaults();
    attitudeFilterReset();
}

// Copying field by field leaves the running noise terms and adaptiveVariance alone. New initial
// variances reach the filter only at the next reset, the other settings at the next step.
void AttitudeFilter::attitudeFilterDefaults()
{
    const Settings defaults;
    settings_.biasInRates = defaults.biasInRates;
    settings_.centripetalCompensation = defaults.centripetalCompensation;
    settings_.adaptiveNoise = defaults.adaptiveNoise;
    settings_.biasLimit = defaults.biasLimit;
    settings_.gyroNoise = defaults.gyroNoise;
    settings_.initialQuaternionVariance = defaults.initialQuaternionVariance;
    settings_.initialBiasVariance = defaults.initialBiasVariance;
    settings_.biasProcessNoise = defaults.biasProcessNoise;
    settings_.baseMeasurementVariance = defaults.baseMeasurementVariance;
    settings_.rateNoiseGain = defaults.rateNoiseGain;
    settings_.gravityNoiseGain = defaults.gravityNoiseGain;
    settings_.fixedMeasurementVariance = defaults.fixedMeasurementVariance;
}

void AttitudeFilter::attitudeFilterReset()
{
    // At rest only gravity is measured, so it gives the tilt: accX = -4.905 makes asin(0.5), a
    // pitch of 30 degrees, and with no roll the quaternion is about (0.966, 0, 0.259, 0).
    const float pitch = boundedAsin(input_.accX / -g);
    const float roll = std::atan2(input_.accY, input_.accZ);
    const float cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    const float cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    // Half-angle products of roll and pitch with yaw taken as 0, since gravity says nothing about
    // heading.
    x_[0] = cr * cp;
    x_[1] = sr * cp;
    x_[2] = cr * sp;
    x_[3] = -sr * sp;
    x_[4] = x_[5] = x_[6] = 0;
    output_.roll = roll * kDegreesPerRadian;
    output_.pitch = pitch * kDegreesPerRadian;
    output_.yaw = 0;
    FloatMatrix::zero(P_, n, n);
    FloatMatrix::setDiagonal(P_, n, 0, 3, settings_.initialQuaternionVariance);
    FloatMatrix::setDiagonal(P_, n, 4, 6, settings_.initialBiasVariance);
    settings_.rateNoiseTerm = 0;
    settings_.gravityNoiseTerm = 0;
    stepCounter_ = 0;
}

void AttitudeFilter::attitudeFilterStep()
{
    // The first call after a reset only counts, so the angles from the reset stand until the
    // second.
    if (stepCounter_++ == 0)
        return;
    float rates[3] = {input_.rollRate * kRadiansPerDegree, input_.pitchRate * kRadiansPerDegree,
                      input_.yawRate * kRadiansPerDegree};
    // The bias states are corrections to add, not offsets to subtract; the observation matrix in
    // update relies on this sign.
    if (settings_.biasInRates == 1) {
        for (int i = 0; i < 3; ++i)
            rates[i] += x_[4 + i];
    }
    // Read once, so that the predicted accelerations and their derivatives use the same speed even
    // if it changes meanwhile; 0 removes the centripetal terms.
    const float speed = settings_.centripetalCompensation == 1 ? input_.speed.load(std::memory_order_relaxed) : 0;
    // predict overwrites both, so a failed update needs these copies to go back to. The angles in
    // output_ then stay as they were, though the noise terms have moved on.
    FloatMatrix::copy(x_, savedX_, n, 1);
    FloatMatrix::copy(P_, savedP_, n, n);
    predict(rates);
    if (!update(rates, speed)) {
        FloatMatrix::copy(savedX_, x_, n, 1);
        FloatMatrix::copy(savedP_, P_, n, n);
        return;
    }
    eulerAngles();
}

void AttitudeFilter::predict(const float* w)
{
    const float q0 = x_[0], q1 = x_[1], q2 = x_[2], q3 = x_[3];
    const float h = kHalfStep;
    float predicted[n];
    // Each line adds half a step of the quaternion times the rates: from (1, 0, 0, 0) with w[0] =
    // 0.5, the second part becomes 0.005, half of the 0.01 radians turned in 0.02 s.
    predicted[0] = q0 + h * (-q1 * w[0] - q2 * w[1] - q3 * w[2]);
    predicted[1] = q1 + h * (q0 * w[0] - q3 * w[1] + q2 * w[2]);
    predicted[2] = q2 + h * (q0 * w[1] + q3 * w[0] - q1 * w[2]);
    predicted[3] = q3 + h * (q0 * w[2] + q1 * w[1] - q2 * w[0]);
    predicted[4] = x_[4];
    predicted[5] = x_[5];
    predicted[6] = x_[6];

    // The Jacobian of the prediction; its bias columns are filled even when
    // the biases stay out of the rates.
    float* F = scratch1_;
    // F and Q take scratch1_ and scratch2_ because kalmanPropagate needs scratch3_ for its own
    // product.
    FloatMatrix::zero(F, n, n);
    FloatMatrix::setDiagonal(F, n, 0, n - 1, 1);
    const float rows[4][7] = {
        {0, -h * w[0], -h * w[1], -h * w[2], -h * q1, -h * q2, -h * q3},
        {h * w[0], 0, h * w[2], -h * w[1], h * q0, -h * q3, h * q2},
        {h * w[1], -h * w[2], 0, h * w[0], h * q3, h * q0, -h * q1},
        {h * w[2], h * w[1], -h * w[0], 0, -h * q2, h * q1, h * q0},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < n; ++j)
            F[i * n + j] += rows[i][j];
    }

    // The rate noise seen on the quaternion (from q before the prediction),
    // and the biases' random walk.
    float* Q = scratch2_;
    FloatMatrix::zero(Q, n, n);
    // The factor 0.0001 is kHalfStep squared, as the rates reach the quaternion through that half
    // step, so the two change together.
    const float s = settings_.gyroNoise * settings_.gyroNoise * 0.0001f;
    const float q[4] = {q0, q1, q2, q3};
    const float squares = q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            Q[i * n + j] = i == j ? s * (squares - q[i] * q[i]) : -s * q[i] * q[j];
    }
    FloatMatrix::setDiagonal(Q, n, 4, 6, settings_.biasProcessNoise);

    kalmanPropagate(predicted, F, Q);
    // The first-order step lengthens the quaternion slightly, while the formulas in update expect
    // length 1.
    normaliseQuaternion();
}

void AttitudeFilter::kalmanPropagate(const float* predictedState, const float* transition, const float* processNoise)
{
    FloatMatrix::copy(predictedState, x_, n, 1);
    // Forms F P F' + Q; the first product goes to scratch3_ because P_ is still being read.
    FloatMatrix::multiply(transition, P_, scratch3_, n, n, n);
    FloatMatrix::multiplyTransposed(scratch3_, transition, P_, n, n, n);
    FloatMatrix::add(P_, processNoise, P_, n, n);
}

bool AttitudeFilter::update(const float* w, float speed)
{
    const float q0 = x_[0], q1 = x_[1], q2 = x_[2], q3 = x_[3];
    const float z[m] = {input_.accX, input_.accY, input_.accZ};
    // Assumes the velocity lies along the x axis: at a speed of 50, a w[2] of 0.1 adds -5 to the
    // expected y acceleration.
    const float centripetal[m] = {0, -w[2] * speed, w[1] * speed};
    const float predicted[m] = {
        centripetal[0] + 2 * g * (q1 * q3 - q0 * q2),
        centripetal[1] + 2 * g * (q0 * q1 + q2 * q3),
        centripetal[2] + g * (1 - 2 * (q1 * q1 + q2 * q2)),
    };

    // Derivatives of the predicted accelerations by each state. The last two entries are there
    // because the centripetal terms contain the rates, which the biases in states 5 and 6 shift.
    float* H = observation_;
    FloatMatrix::zero(H, m, n);
    H[0 * n + 0] = -2 * g * q2;
    H[0 * n + 1] = 2 * g * q3;
    H[0 * n + 2] = -2 * g * q0;
    H[0 * n + 3] = 2 * g * q1;
    H[1 * n + 0] = 2 * g * q1;
    H[1 * n + 1] = 2 * g * q0;
    H[1 * n + 2] = 2 * g * q3;
    H[1 * n + 3] = 2 * g * q2;
    H[2 * n + 1] = -4 * g * q1;
    H[2 * n + 2] = -4 * g * q2;
    H[1 * n + 6] = -speed;
    H[2 * n + 5] = speed;

    float gravity[m];
    FloatMatrix::subtract(z, centripetal, gravity, m, 1);
    lowPassToward(settings_.rateNoiseTerm, settings_.rateNoiseGain * FloatMatrix::norm(w, 3), kNoiseTermGain, kStep);
    // With the centripetal part removed, a reading at rest has length g; any difference is other
    // acceleration, so the variance grows and the correction weakens. From 0 the term covers 0.2,
    // then 0.36 of the way to a steady target.
    lowPassToward(settings_.gravityNoiseTerm, settings_.gravityNoiseGain * std::fabs(g - FloatMatrix::norm(gravity, m)),
                  kNoiseTermGain, kStep);
    settings_.adaptiveVariance = settings_.baseMeasurementVariance + settings_.rateNoiseTerm + settings_.gravityNoiseTerm;
    float R[m * m] = {};
    FloatMatrix::setDiagonal(R, m, 0, m - 1,
                             settings_.adaptiveNoise == 1 ? settings_.adaptiveVariance
                                                          : settings_.fixedMeasurementVariance);
    return kalmanMeasurementUpdate(H, R, z, predicted);
}

bool AttitudeFilter::kalmanMeasurementUpdate(const float* H, const float* R, const float* z, const float* h)
{
    FloatMatrix::multiply(H, P_, observationCovariance_, m, n, n);
    FloatMatrix::multiplyTransposed(observationCovariance_, H, innovation_, m, n, m);
    FloatMatrix::add(innovation_, R, innovation_, m, m);
    // Without an inverse there is no gain; x_ and P_ still hold the prediction here, and
    // attitudeFilterStep undoes it.
    if (!FloatMatrix::invertMatrix(innovation_, m, inverse_))
        return false;

    FloatMatrix::multiplyTransposed(P_, H, crossCovariance_, n, n, m);
    FloatMatrix::multiply(crossCovariance_, inverse_, gain_, n, m, m);
    float residual[m];
    FloatMatrix::subtract(z, h, residual, m, 1);
    float correction[n];
    FloatMatrix::multiply(gain_, residual, correction, n, m, 1);
    FloatMatrix::add(x_, correction, x_, n, 1);

    // F and Q are finished with by now, so their scratch matrices can be used again.
    float* KH = scratch1_;
    FloatMatrix::multiply(gain_, H, KH, n, m, n);
    float* identity = scratch2_;
    FloatMatrix::zero(identity, n, n);
    FloatMatrix::setDiagonal(identity, n, 0, n - 1, 1);
    FloatMatrix::subtract(identity, KH, KH, n, n);
    // The new covariance is (I - KH) P, built in scratch3_ because P_ is one of the factors.
    FloatMatrix::multiply(KH, P_, scratch3_, n, n, n);
    FloatMatrix::copy(scratch3_, P_, n, n);

    // Adding the correction changes the quaternion's length, so it is brought back to 1 before the
    // angles are taken from it.
    normaliseQuaternion();
    for (int i = 4; i < n; ++i)
        x_[i] = std::clamp(x_[i], -settings_.biasLimit, settings_.biasLimit);
    return true;
}

// Divides by the length, so the quaternion must not be all zero.
void AttitudeFilter::normaliseQuaternion()
{
    const float length = FloatMatrix::norm(x_, 4);
    for (int i = 0; i < 4; ++i)
        x_[i] /= length;
}

// Needs a quaternion of length 1. Yaw counts from the heading at the last reset, where it was set
// to 0.
void AttitudeFilter::eulerAngles()
{
    const float q0 = x_[0], q1 = x_[1], q2 = x_[2], q3 = x_[3];
    output_.roll = std::atan2(2 * (q0 * q1 + q2 * q3), 1 - 2 * (q1 * q1 + q2 * q2)) * kDegreesPerRadian;
    output_.pitch = -boundedAsin(2 * (q1 * q3 - q0 * q2)) * kDegreesPerRadian;
    output_.yaw = std::atan2(2 * (q0 * q3 + q1 * q2), 1 - 2 * (q2 * q2 + q3 * q3)) * kDegreesPerRadian;
}

// Cut to whole microseconds: 1.2345678 s gives 1.234567.
double AttitudeFilter::monotonicSeconds()
{
    const auto nanoseconds = static_cast<int64_t>(PlatformClock::current().monotonicSeconds() * 1e9);
    return static_cast<double>(nanoseconds / 1000) / 1e6;
}

// Moves value by the fraction gain * dt of the gap: from 0 towards 5 with 10 and 0.02 it goes to
// 1, then 1.8. A fraction above 1 would overshoot the target.
void AttitudeFilter::lowPassToward(float& value, float target, float gain, float dt)
{
    value = value + gain * (dt * (target - value));
}
