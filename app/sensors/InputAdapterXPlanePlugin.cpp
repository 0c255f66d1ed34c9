#include "app/sensors/InputAdapterXPlanePlugin.h"

#include <thread>

#include "app/sensors/SensorsManager.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

class XPlanePluginClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterXPlanePlugin"; }
    std::string make() const override { return "X-Plane"; }
    std::string model() const override { return "Flight simulator"; }
    std::string description() const override { return "Location/attitude from the simulator"; }
    std::string shortID() const override { return "xplane"; }
    bool defaultOn() const override { return false; }
    bool isSimulator() const override { return true; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterXPlanePlugin::sharedAdapter(); }
};

}  // namespace

const InputAdapterClass& InputAdapterXPlanePlugin::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const XPlanePluginClass* const adapterClass = new XPlanePluginClass();
    return *adapterClass;
}

Ref<InputAdapterXPlanePlugin> InputAdapterXPlanePlugin::sharedAdapter()
{
    static InputAdapterXPlanePlugin* const shared = [] {
        auto* adapter = new InputAdapterXPlanePlugin();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterXPlanePlugin::InputAdapterXPlanePlugin() : InputAdapterAbstract(adapterClassObject()) {}

InputAdapterXPlanePlugin::~InputAdapterXPlanePlugin()
{
    BaseObject::release(xplaneComm_);
}

bool InputAdapterXPlanePlugin::_startAdapter()
{
    {
        std::lock_guard guard(detectorMutex_);
        if (!detector_) {
            detector_ = makeRef<MDNSDetector>(NSString::stringWithUTF8String(kServiceType).get());
            running_ = true;
            Ref<InputAdapterXPlanePlugin> self(this);
            std::thread([self] {
                self->_start();
                self->running_ = false;
            }).detach();
        }
    }
    return InputAdapterAbstract::_startAdapter();
}

bool InputAdapterXPlanePlugin::_stopAdapter()
{
    Ref<MDNSDetector> detector;
    {
        std::lock_guard guard(detectorMutex_);
        detector = std::move(detector_);
        detector_ = nullptr;
    }
    disconnectXPlaneBridge();
    {
        std::lock_guard guard(pauseMutex_);
        pause_.notify_all();
    }
    return InputAdapterAbstract::_stopAdapter();
}

void InputAdapterXPlanePlugin::pause(double seconds)
{
    std::unique_lock guard(pauseMutex_);
    if (status() > kStatusStopped)
        PlatformClock::current().waitUntil(pause_, guard, PlatformClock::current().monotonicSeconds() + seconds);
}

bool InputAdapterXPlanePlugin::discoveredService(std::string& host, uint16_t& port)
{
    Ref<MDNSDetector> detector;
    {
        std::lock_guard guard(detectorMutex_);
        detector = detector_;
    }
    return detector && detector->lastInstance(host, port);
}

void InputAdapterXPlanePlugin::_start()
{
    setStatus(kStatusNotConnected);
    while (status() > kStatusStopped) {
        {
            BaseAutoreleasePool pool;
            std::string host;
            uint16_t port = 0;
            if (!comm() && discoveredService(host, port) && status() > kStatusStopped) {
                setStatus(kStatusConnecting);
                Ref<InputAdapterXPlanePlugin> self(this);
                auto* connection = new XPlaneComm(host.c_str(), port, [self] { self->setDirty(true); });
                {
                    std::lock_guard guard(lock);
                    BaseObject::release(xplaneComm_);
                    xplaneComm_ = connection;
                }
                // Polls until the connection is let go or the adapter stops.
                while (comm() && status() > kStatusStopped) {
                    getGPSData();
                    pause(kRequestInterval);
                }
            }
        }
        pause(kDiscoveryInterval);
    }
}

XPlaneComm* InputAdapterXPlanePlugin::comm() const
{
    std::lock_guard guard(const_cast<std::mutex&>(lock));
    return xplaneComm_;
}

void InputAdapterXPlanePlugin::getGPSData()
{
    XPlaneComm* closed = nullptr;
    {
        std::lock_guard guard(lock);
        if (!xplaneComm_)
            return;
        if (xplaneComm_->isConnected())
            xplaneComm_->requestData();
        else
            closed = std::exchange(xplaneComm_, nullptr);
    }
    // The status is told (which waits for the main thread) and a closed
    // connection let go (which waits for a reply in progress) outside the lock.
    BaseObject::release(closed);
    if (status() > kStatusStopped)
        setStatus(closed ? kStatusNotConnected : kStatusConnected);
}

void InputAdapterXPlanePlugin::disconnectXPlaneBridge()
{
    XPlaneComm* connection = nullptr;
    {
        std::lock_guard guard(lock);
        connection = std::exchange(xplaneComm_, nullptr);
    }
    BaseObject::release(connection);
}

bool InputAdapterXPlanePlugin::updateManager(SensorsManager* manager)
{
    XPlaneComm::Values v;
    {
        std::lock_guard guard(lock);
        if (!dirty() || !xplaneComm_)
            return false;
        v = xplaneComm_->values();
        setDirty(false);
    }
    setLocationValid(true);
    setAttitudeValid(true);
    const double now = PlatformClock::current().wallSeconds();
    bool moved = false;
    manager->updateState([&](SensorsState& s) {
        if (now > s.GPSTimestamp + 0.75) {
            s.GPSTimestamp = now;
            s.latitude = v.latitude;
            s.longitude = v.longitude;
            s.isLocationValid = true;
            s.course = v.course;
            s.speed = v.speed;
            moved = true;
        }
        s.altitude = v.altitude;
        s.trueHeading = v.yaw;
        s.pitch = v.pitch;
        s.roll = v.roll;
        s.slip = v.slip;
        s.accelerationZ = v.accelerationZ;
        s.verticalAccuracy = 30;
        s.horizontalAccuracy = 10;
        if (v.verticalSpeed != XPlaneComm::kNoValue) {
            s.setVerticalSpeed(v.verticalSpeed);
            s.setRawPressureAltitude(v.altitude);
            s.isRateOfClimbValid = true;
            s.isPressureValid = true;
        }
        SensorsState::EngineParams& ep = s.ep;
        double* slots[12] = {&ep.fuelTank1, &ep.fuelTank2, &ep.manifoldPressure, &ep.fuelFlow,
                             &ep.fuelPressure, &ep.oilPressure, &ep.oilTemp, &ep.CHT,
                             &ep.EGT, &ep.batteryAmps, &ep.batteryVolts, &ep.engineRpm};
        for (int i = 0; i < 12; ++i)
            *slots[i] = v.engine[i];
        ep.isValid = true;
    });
    if (moved)
        manager->computeAlternateCourseAndSpeed();
    return true;
}
