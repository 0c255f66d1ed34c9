#include "app/sensors/InputAdapterInternalIMU.h"

#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIDevice.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
constexpr double kSamplingInterval = 0.01;
constexpr double kSlipInterval = 0.04;
// After a start the filter begins again from what the sensors read by then.
constexpr double kResetBiasDelay = 1.5;
constexpr double kDegreesPerRadianPrecise = 57.29577951308232;

class InternalIMUClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterInternalIMU"; }
    std::string make() const override { return "Internal"; }
    std::string model() const override { return "IMU"; }
    std::string description() const override { return "Attitude from device gps, gyros and accelerometers"; }
    std::string shortID() const override { return "IMU"; }
    bool deviceCompatible() const override { return makeRef<CMMotionManager>()->isGyroAvailable(); }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterInternalIMU::sharedAdapter(); }
};

}  // namespace

const InputAdapterClass& InputAdapterInternalIMU::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const InternalIMUClass* const adapterClass = new InternalIMUClass();
    return *adapterClass;
}

Ref<InputAdapterInternalIMU> InputAdapterInternalIMU::sharedAdapter()
{
    static InputAdapterInternalIMU* const shared = [] {
        auto* adapter = new InputAdapterInternalIMU(kModeAttitude, AttitudeFilter::sharedFilter());
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterInternalIMU::InputAdapterInternalIMU(int mode, AttitudeFilter& filter)
    : InputAdapterAbstract(adapterClassObject()), mode_(mode), filter_(filter), motion_(makeRef<CMMotionManager>())
{
    motion_->setGyroUpdateInterval(kSamplingInterval);
    motion_->setAccelerometerUpdateInterval(kSamplingInterval);
    motion_->setDeviceMotionUpdateInterval(kSamplingInterval);
    motion_->setMagnetometerUpdateInterval(kSamplingInterval);
    filter_.input().clear();
    filter_.attitudeFilterDefaults();
    deviceOrientation_ = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad
                             ? presentOrientation()
                             : UIDeviceOrientationPortrait;
}

InputAdapterInternalIMU::~InputAdapterInternalIMU()
{
    stopThread();
    motion_->stopGyroUpdates();
    motion_->stopAccelerometerUpdates();
}

int InputAdapterInternalIMU::presentOrientation()
{
    return UIDevice::currentDevice()->orientation();
}

// Lifecycle.

bool InputAdapterInternalIMU::_startAdapter()
{
    motion_->startDeviceMotionUpdates();
    motion_->startAccelerometerUpdates();
    if (motion_->isMagnetometerAvailable()) {
        motion_->startMagnetometerUpdates();
        magnetometerOn_ = true;
    }
    loadCalibrationOffsets();
    // Connected here rather than on the sampling thread: announcing a status
    // waits for the main thread, which may be about to stop (and join) it.
    setStatus(kStatusConnected);
    {
        std::lock_guard lock(threadMutex_);
        stopping_ = false;
        runLoop_ = nullptr;
    }
    thread_ = std::thread([this] { threadMain(); });
    return InputAdapterAbstract::_startAdapter();
}

void InputAdapterInternalIMU::threadMain()
{
    BaseAutoreleasePool pool;
    NSRunLoop* loop = NSRunLoop::currentRunLoop();
    {
        std::lock_guard lock(threadMutex_);
        if (stopping_)
            return;
        runLoop_ = loop;
    }
    Ref<NSTimer> samplingTimer =
        mode_ == kModeSlipOnly
            ? NSTimer::scheduledTimerWithTimeInterval(kSlipInterval, true, [this](NSTimer*) { readAcceleration(); })
            : NSTimer::scheduledTimerWithTimeInterval(kSamplingInterval, true, [this](NSTimer*) { readSensors(); });
    Ref<NSTimer> resetTimer =
        NSTimer::scheduledTimerWithTimeInterval(kResetBiasDelay, false, [this](NSTimer*) { resetBias(); });
    loop->run();
    samplingTimer->invalidate();
    resetTimer->invalidate();
}

void InputAdapterInternalIMU::stopThread()
{
    {
        std::lock_guard lock(threadMutex_);
        stopping_ = true;
        if (runLoop_) {
            NSRunLoop* loop = runLoop_;
            loop->performBlock([loop] { loop->stop(); });
        }
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(threadMutex_);
    runLoop_ = nullptr;
}

bool InputAdapterInternalIMU::_stopAdapter()
{
    stopThread();
    motion_->stopDeviceMotionUpdates();
    motion_->stopAccelerometerUpdates();
    if (magnetometerOn_) {
        motion_->stopMagnetometerUpdates();
        magnetometerOn_ = false;
    }
    {
        std::lock_guard lock(valuesMutex_);
        TMR8_ = 0;
        filter_.input().lastRoll = filter_.input().lastPitch = filter_.input().lastYaw = 0;
        sh_sensors_.acc = {};
    }
    setDirty(true);
    return InputAdapterAbstract::_stopAdapter();
}

// Sampling.

InputAdapterInternalIMU::SensorRecord InputAdapterInternalIMU::mapAxes(int orientation, double fax, double fay,
                                                                       double faz, double fgx, double fgy, double fgz)
{
    constexpr double g = kGravity, r = kDegreesPerRadian;
    SensorRecord s;
    switch (orientation) {
    case 2:  // upside down
        s.acc = {-g * faz, -g * fax, g * fay};
        s.gyro.roll = -r * fgz, s.gyro.pitch = -r * fgx, s.gyro.yaw = -r * fgy;
        break;
    case 3:  // landscape left
        s.acc = {-g * faz, -g * fay, -g * fax};
        s.gyro.roll = -r * fgz, s.gyro.pitch = -r * fgy, s.gyro.yaw = -r * fgx;
        break;
    case 4:  // landscape right
        s.acc = {-g * faz, g * fay, g * fax};
        s.gyro.roll = -r * fgz, s.gyro.pitch = r * fgy, s.gyro.yaw = -r * fgx;
        break;
    case 5:  // face up
        s.acc = {g * fay, g * fax, -g * faz};
        s.gyro.roll = r * fgy, s.gyro.pitch = r * fgx, s.gyro.yaw = -r * fgz;
        break;
    default:  // portrait, and any orientation without a mapping of its own
        s.acc = {-g * faz, g * fax, -g * fay};
        s.gyro.roll = -r * fgz, s.gyro.pitch = r * fgx, s.gyro.yaw = -r * fgy;
        break;
    }
    return s;
}

void InputAdapterInternalIMU::readSensors()
{
    CMAcceleration a;
    if (Ref<CMAccelerometerData> data = motion_->accelerometerData())
        a = data->acceleration();
    CMRotationRate w;
    if (Ref<CMDeviceMotion> motion = motion_->deviceMotion())
        w = motion->rotationRate();

    std::lock_guard lock(valuesMutex_);
    const double fax = accX_.step(a.x), fay = accY_.step(a.y), faz = accZ_.step(a.z);
    const double fgx = gyroX_.step(w.x), fgy = gyroY_.step(w.y), fgz = gyroZ_.step(w.z);
    // The filter runs on every second sample: 50 Hz.
    if (callCounter_++ % 2 != 0)
        return;
    slip_ = static_cast<float>(0.9 * a.x + 0.1 * slip_);
    sh_sensors_ = mapAxes(deviceOrientation_, fax, fay, faz, fgx, fgy, fgz);
    sh_Step();
}

void InputAdapterInternalIMU::readAcceleration()
{
    CMAcceleration a;
    if (Ref<CMAccelerometerData> data = motion_->accelerometerData())
        a = data->acceleration();
    {
        std::lock_guard lock(valuesMutex_);
        slip_ = static_cast<float>(0.9 * a.x + 0.1 * slip_);
    }
    setDirty(true);
}

void InputAdapterInternalIMU::sh_Step()
{
    TMR8_ = AttitudeFilter::monotonicSeconds();
    calculateState();
}

void InputAdapterInternalIMU::calculateState()
{
    // The device's readings turned about the pitch axis by the mounting offset.
    const double c = std::cos(pitchZero_), s = std::sin(pitchZero_);
    const SensorRecord& r = sh_sensors_;
    AttitudeFilter::Input& in = filter_.input();
    in.rollRate = static_cast<float>(c * r.gyro.roll + s * r.gyro.yaw);
    in.pitchRate = static_cast<float>(r.gyro.pitch);
    in.yawRate = static_cast<float>(c * r.gyro.yaw - s * r.gyro.roll);
    in.accX = static_cast<float>(c * r.acc.x + s * r.acc.z);
    in.accY = static_cast<float>(r.acc.y);
    in.accZ = static_cast<float>(c * r.acc.z - s * r.acc.x);

    filter_.attitudeFilterStep();
    const AttitudeFilter::Output& out = filter_.output();
    in.lastRoll = out.roll;
    in.lastPitch = out.pitch;
    in.lastYaw = out.yaw;
    if (!std::isnan(out.pitch))
        pitchRing_.add(TMR8_, out.pitch);
    if (!std::isnan(out.roll))
        rollRing_.add(TMR8_, out.roll);
    setAttitudeValid(true);
    setDirty(true);
}

// Publication.

bool InputAdapterInternalIMU::updateManager(SensorsManager* manager)
{
    if (!dirty())
        return false;
    const double speed = manager->state().speed;
    double pitch, roll, accX, accY, accZ, slip;
    bool valid;
    {
        std::lock_guard lock(valuesMutex_);
        if (speed > 0)
            filter_.input().speed = static_cast<float>(speed);
        double meanTime;
        // An empty ring (just after a calibration) keeps the mean handed over last.
        if (pitchRing_.mean(meanTime, pitch))
            publishedPitch_ = pitch;
        if (rollRing_.mean(meanTime, roll))
            publishedRoll_ = roll;
        pitch = publishedPitch_;
        roll = publishedRoll_;
        accX = sh_sensors_.acc.x / kGravity;
        accY = sh_sensors_.acc.y / kGravity;
        accZ = sh_sensors_.acc.z / kGravity;
        valid = TMR8_ > 0;
        slip = slip_;
    }
    manager->updateState([&](SensorsState& s) {
        if (mode_ == kModeAttitude) {
            s.pitch = pitch;
            s.roll = roll;
            s.accelerationX = accX;
            s.accelerationY = accY;
            s.accelerationZ = accZ;
            s.isAttitudeValid = valid;
        }
        s.slip = slip;
    });
    setDirty(false);
    return true;
}

// Calibration and settings.

void InputAdapterInternalIMU::resetFilters()
{
    for (IirFilter* f : {&accX_, &accY_, &accZ_, &gyroX_, &gyroY_, &gyroZ_})
        f->reset();
}

void InputAdapterInternalIMU::calibrateAccelerometers()
{
    const int orientation = presentOrientation();
    float pitchZero;
    {
        std::lock_guard lock(valuesMutex_);
        filter_.input().clear();
        resetFilters();
        filter_.attitudeFilterDefaults();
        deviceOrientation_ = orientation;
        const float phi = std::atan2(static_cast<float>(sh_sensors_.acc.x), static_cast<float>(sh_sensors_.acc.z));
        pitchZero_ = -phi;
        pitchZero = pitchZero_;
        pitchRing_.reset();
        rollRing_.reset();
        // The input was cleared: the filter starts again level.
        filter_.attitudeFilterReset();
    }
    Diagnostics::reportFormat(Diagnostics::Level::info, kLogArea, "Calibration offset %f",
                              static_cast<double>(pitchZero) * kDegreesPerRadianPrecise);
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithDouble(pitchZero), nsString(kPitchZeroKey));
    defaults->setObject(NSNumber::numberWithLongLong(orientation), nsString(kDeviceOrientationKey));
    if (!defaults->synchronize())
        Diagnostics::report(Diagnostics::Level::error, kLogArea, "The pitch calibration could not be saved");
}

void InputAdapterInternalIMU::loadCalibrationOffsets()
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    auto* storedOrientation = dynamic_cast<NSNumber*>(defaults->objectForKey(nsString(kDeviceOrientationKey).get()).get());
    auto* storedPitchZero = dynamic_cast<NSNumber*>(defaults->objectForKey(nsString(kPitchZeroKey).get()).get());
    std::lock_guard lock(valuesMutex_);
    if (storedOrientation && storedOrientation->longLongValue() == deviceOrientation_) {
        pitchZero_ = storedPitchZero ? static_cast<float>(storedPitchZero->doubleValue()) : 0.0f;
        pitchRing_.reset();
        rollRing_.reset();
    } else {
        pitchZero_ = 0;
    }
}

void InputAdapterInternalIMU::resetBias()
{
    std::lock_guard lock(valuesMutex_);
    filter_.attitudeFilterReset();
}

int InputAdapterInternalIMU::deviceOrientation() const
{
    std::lock_guard lock(valuesMutex_);
    return deviceOrientation_;
}

void InputAdapterInternalIMU::setDeviceOrientation(int orientation)
{
    std::lock_guard lock(valuesMutex_);
    deviceOrientation_ = orientation;
}

void InputAdapterInternalIMU::updateOrientation()
{
    setDeviceOrientation(presentOrientation());
}

float InputAdapterInternalIMU::pitchZero() const
{
    std::lock_guard lock(valuesMutex_);
    return pitchZero_;
}

float InputAdapterInternalIMU::slip() const
{
    std::lock_guard lock(valuesMutex_);
    return slip_;
}

InputAdapterInternalIMU::SensorRecord InputAdapterInternalIMU::sensors() const
{
    std::lock_guard lock(valuesMutex_);
    return sh_sensors_;
}

double InputAdapterInternalIMU::TMR8() const
{
    std::lock_guard lock(valuesMutex_);
    return TMR8_;
}
