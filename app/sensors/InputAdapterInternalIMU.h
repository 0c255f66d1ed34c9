#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "app/sensors/IirFilter.h"
#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/TimedSampleRing.h"
#include "pelindor/sensors/AttitudeFilter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/motion/CMMotionManager.h"

// The device's own gyroscopes and accelerometers as an attitude source.
// A thread of its own samples them every 0.01 s, low-passes each axis, maps
// the device axes to the aircraft's by how the device is mounted, steps the
// attitude filter on every second sample (50 Hz) and keeps the filter's
// last 20 pitch and roll outputs; the sensors thread hands their means, the
// accelerations and a slip-ball value to the manager. In slip-only mode (1)
// it reads the lateral acceleration every 0.04 s and nothing else.
//
// A pitch offset measured with the aircraft level ("pitchZero", radians) is
// kept in the user defaults with the device orientation it belongs to
// ("deviceOrientation"); it counts only while the device is mounted that way.
//
// The sampled values, the rings and the filter are shared by the sampling
// thread, the sensors thread and the main thread (calibration): one lock
// guards them.
class InputAdapterInternalIMU : public InputAdapterAbstract {
public:
    static constexpr int kModeAttitude = 0;
    static constexpr int kModeSlipOnly = 1;
    static constexpr int kRingCapacity = 20;
    static constexpr double kGravity = 9.81;
    static constexpr double kDegreesPerRadian = 57.295779524;
    static constexpr char kPitchZeroKey[] = "pitchZero";
    static constexpr char kDeviceOrientationKey[] = "deviceOrientation";

    // The mapped, filtered samples: rates in degrees per second, accelerations in m/s².
    struct SensorRecord {
        struct {
            double pitch = 0, yaw = 0, roll = 0;
            unsigned char pitchStatus = 0, yawStatus = 0, rollStatus = 0;
        } gyro;
        struct {
            double x = 0, y = 0, z = 0;
        } acc;
    };

    static const InputAdapterClass& adapterClassObject();
    // Mode 0 over the process's attitude filter.
    static Ref<InputAdapterInternalIMU> sharedAdapter();

    InputAdapterInternalIMU(int mode, AttitudeFilter& filter);
    ~InputAdapterInternalIMU() override;

    // The filtered device values (g, rad/s) mapped to the aircraft's axes for
    // a device orientation (1 portrait, 2 upside down, 3 landscape left, 4
    // landscape right, 5 face up; any other maps like portrait).
    static SensorRecord mapAxes(int orientation, double fax, double fay, double faz, double fgx, double fgy,
                                double fgz);

    // Sampling thread (tests call them in its place).
    void readSensors();
    void readAcceleration();

    [[nodiscard]] bool updateManager(SensorsManager* manager) override;

    // Main thread, the aircraft level: the present pitch becomes the zero,
    // stored with the present orientation, and the filter starts again level.
    void calibrateAccelerometers();
    void loadCalibrationOffsets();
    // The filter again from the present accelerations.
    void resetBias();
    int deviceOrientation() const;
    void setDeviceOrientation(int orientation);
    // Takes the device's present orientation.
    void updateOrientation();
    float pitchZero() const;
    float slip() const;
    SensorRecord sensors() const;
    // Time of the latest filter step; 0 while stopped.
    double TMR8() const;
    // The motion sensors it reads (started and stopped with the adapter).
    CMMotionManager* motionManager() const noexcept { return motion_.get(); }

protected:
    bool _startAdapter() override;
    bool _stopAdapter() override;

private:
    void threadMain();
    void stopThread();
    // With valuesMutex_ held.
    void sh_Step();
    void calculateState();
    void resetFilters();
    static int presentOrientation();

    const int mode_;
    AttitudeFilter& filter_;
    Ref<CMMotionManager> motion_;
    bool magnetometerOn_ = false;

    mutable std::mutex valuesMutex_;
    SensorRecord sh_sensors_;
    IirFilter accX_, accY_, accZ_, gyroX_, gyroY_, gyroZ_;
    TimedSampleRing pitchRing_ {kRingCapacity}, rollRing_ {kRingCapacity};
    double TMR8_ = 0;
    int deviceOrientation_ = 1;
    float pitchZero_ = 0;
    float slip_ = 0;
    unsigned callCounter_ = 0;
    // The means last handed over, kept while a ring is empty.
    double publishedPitch_ = 0, publishedRoll_ = 0;

    // The sampling thread and its run loop.
    std::mutex threadMutex_;
    std::thread thread_;
    NSRunLoop* runLoop_ = nullptr;
    bool stopping_ = false;
};
