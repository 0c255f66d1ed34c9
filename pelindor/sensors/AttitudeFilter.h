#pragma once

#include <atomic>
#include <cstdint>

// Attitude from body rates and specific force: an extended Kalman filter
// over seven states, the attitude quaternion (q0..q3) and the three rate
// biases (rad/s), stepped at 50 Hz, entirely in 32-bit floats. The gyro rates
// drive the prediction; the accelerometer, less the centripetal acceleration
// of a turn at the present speed, is the measurement, trusted less the faster
// the aircraft rotates and the further the specific force is from 1 g.
//
// One filter serves the process (sharedFilter); tests make their own. The
// IMU's thread writes the input rates and accelerations and steps the filter;
// the speed of the input may come from another thread.
class AttitudeFilter {
public:
    static constexpr int kStates = 7;
    static constexpr int kMeasurements = 3;

    // What the filter reads each step.
    struct Input {
        // Body rates about x (roll), y (pitch) and z (yaw), degrees per second.
        float rollRate = 0, pitchRate = 0, yawRate = 0;
        // Specific force along the same axes, m/s²; level and still reads (0, 0, 9.81).
        float accX = 0, accY = 0, accZ = 0;
        // Latest positive ground or air speed, m/s; 0 until one arrives.
        std::atomic<float> speed {0};
        // The output after each step, as the IMU keeps it.
        float lastRoll = 0, lastPitch = 0, lastYaw = 0;

        void clear();
    };

    struct Settings {
        // 1: the bias estimates are added to the measured rates.
        int16_t biasInRates = 1;
        // 1: the predicted measurement includes the turn's centripetal acceleration.
        int16_t centripetalCompensation = 1;
        // 1: the measurement variance is the adaptive one, else the fixed one.
        int16_t adaptiveNoise = 1;
        float biasLimit = 0.05f;
        float gyroNoise = 5.236e-05f;
        float initialQuaternionVariance = 0.01f;
        float initialBiasVariance = 1e-04f;
        float biasProcessNoise = 1e-08f;
        float baseMeasurementVariance = 1.0f;
        float rateNoiseGain = 2000;
        float gravityNoiseGain = 200;
        float fixedMeasurementVariance = 4.0f;
        // Low-passed terms of the adaptive variance and its last value (state).
        float rateNoiseTerm = 0;
        float gravityNoiseTerm = 0;
        float adaptiveVariance = 0;
    };

    // Degrees.
    struct Output {
        float roll = 0, pitch = 0, yaw = 0;
    };

    static AttitudeFilter& sharedFilter();

    // Default settings, reset level (from the cleared input).
    AttitudeFilter();
    AttitudeFilter(const AttitudeFilter&) = delete;
    AttitudeFilter& operator=(const AttitudeFilter&) = delete;

    // The settings' fixed values; the state terms are left to the reset.
    void attitudeFilterDefaults();
    // Attitude from the input's accelerations, biases 0, covariance and noise
    // terms back to their start.
    void attitudeFilterReset();
    // One 50 Hz step; the first step after a reset only counts. When the
    // innovation covariance cannot be inverted the step leaves the state, the
    // covariance and the output as they were.
    void attitudeFilterStep();

    // x ← predicted x; P ← F·P·Fᵀ + Q.
    void kalmanPropagate(const float* predictedState, const float* transition, const float* processNoise);
    // The measurement update with H (3 × 7), R (3 × 3), measurement z and
    // predicted measurement h; then q normalised and the biases bounded.
    // False, with state and covariance untouched, when S cannot be inverted.
    [[nodiscard]] bool kalmanMeasurementUpdate(const float* observation, const float* noise, const float* measurement,
                                               const float* predictedMeasurement);

    // The installed platform clock's monotonic time, to the microsecond.
    static double monotonicSeconds();
    // value moves toward target by gain · dt of the distance.
    static void lowPassToward(float& value, float target, float gain, float dt);

    Input& input() { return input_; }
    Settings& settings() { return settings_; }
    const Output& output() const { return output_; }
    // q0, q1, q2, q3, b1, b2, b3.
    const float* state() const { return x_; }
    // 7 × 7, row-major.
    const float* covariance() const { return P_; }
    int stepCounter() const { return stepCounter_; }

private:
    void predict(const float* rates);
    [[nodiscard]] bool update(const float* rates, float speed);
    void normaliseQuaternion();
    void eulerAngles();

    Input input_;
    Settings settings_;
    Output output_;
    float x_[kStates] = {};
    float P_[kStates * kStates] = {};
    // State and covariance before the step, restored when its update fails.
    float savedX_[kStates] = {};
    float savedP_[kStates * kStates] = {};
    // Preallocated work space of a step.
    float scratch1_[kStates * kStates] = {};
    float scratch2_[kStates * kStates] = {};
    float scratch3_[kStates * kStates] = {};
    float observation_[kMeasurements * kStates] = {};
    float observationCovariance_[kMeasurements * kStates] = {};
    float innovation_[kMeasurements * kMeasurements] = {};
    float inverse_[kMeasurements * kMeasurements] = {};
    float crossCovariance_[kStates * kMeasurements] = {};
    float gain_[kStates * kMeasurements] = {};
    int stepCounter_ = 0;
};
