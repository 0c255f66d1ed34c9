#include "app/sensors/InputAdapterJSONPlugin.h"

#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"

InputAdapterJSONPlugin::InputAdapterJSONPlugin(const InputAdapterClass& adapterClass, std::string mdnsServiceType)
    : InputAdapterSocket(adapterClass), mdnsServiceType_(std::move(mdnsServiceType))
{
    values_.speed = -1;
    values_.airspeed = -1;
}

bool InputAdapterJSONPlugin::_startAdapter()
{
    {
        std::lock_guard guard(detectorMutex_);
        if (detector_)
            return true;
        detector_ = makeRef<MDNSDetector>(NSString::stringWithUTF8String(mdnsServiceType_.c_str()).get());
    }
    launch();
    // Registers the source; the connection is the discovery loop's.
    return InputAdapterAbstract::_startAdapter();
}

bool InputAdapterJSONPlugin::_stopAdapter()
{
    Ref<MDNSDetector> detector;
    {
        std::lock_guard guard(detectorMutex_);
        detector = std::move(detector_);
        detector_ = nullptr;
    }
    stopPolling();
    {
        std::lock_guard guard(pauseMutex_);
        pause_.notify_all();
    }
    return InputAdapterSocket::_stopAdapter();
}

bool InputAdapterJSONPlugin::discoveredService(std::string& host, uint16_t& port)
{
    Ref<MDNSDetector> detector;
    {
        std::lock_guard guard(detectorMutex_);
        detector = detector_;
    }
    return detector && detector->lastInstance(host, port);
}

void InputAdapterJSONPlugin::_start()
{
    setStatus(kStatusNotConnected);
    while (status() > kStatusStopped) {
        {
            BaseAutoreleasePool pool;
            std::string host;
            uint16_t port = 0;
            if (!socket() && discoveredService(host, port) && status() > kStatusStopped) {
                setStatus(kStatusConnecting);
                setInputAddress(host);
                setInputPort(port);
                setBoundaryTextProtocol("\r\n\r\n");
                Ref<InputAdapterJSONPlugin> self(this);
                NSRunLoop::performOnMainThread([self] { self->startRequestData(); }, false);
                startTCP();
            }
        }
        std::unique_lock guard(pauseMutex_);
        if (status() > kStatusStopped)
            PlatformClock::current().waitUntil(pause_, guard, now() + kDiscoveryInterval);
    }
}

void InputAdapterJSONPlugin::startRequestData()
{
    if (requestGPSData_ || status() == kStatusStopped)
        return;
    Ref<InputAdapterJSONPlugin> self(this);
    requestGPSData_ = NSTimer::scheduledTimerWithTimeInterval(kRequestInterval, true,
                                                              [self](NSTimer*) { self->getGPSData(); });
}

void InputAdapterJSONPlugin::stopPolling()
{
    if (requestGPSData_)
        requestGPSData_->invalidate();
    requestGPSData_ = nullptr;
}

void InputAdapterJSONPlugin::getGPSData()
{
    switch (status()) {
    case kStatusConnected: {
        BaseRef<IOSocketAbstract> held = socket();
        if (!held || !held->writeWithTimeout(kRequest, sizeof kRequest - 1, 1))
            stopPolling();
        break;
    }
    case kStatusConnecting:
        break;
    default:
        stopPolling();
        break;
    }
}

void InputAdapterJSONPlugin::parseMessage(const NSString* message)
{
    if (!message)
        return;
    std::optional<JSONPluginReply::Values> reply = JSONPluginReply::read(message->UTF8String(), replyKeys());
    if (!reply)
        return;
    // The transport holds the adapter's lock.
    values_.timestamp = reply->timestamp;
    if (reply->hasLocation) {
        values_.latitude = reply->latitude;
        values_.longitude = reply->longitude;
        values_.altitude = reply->altitude;
        values_.course = reply->course;
        values_.speed = reply->speed;
        setLocationValid(true);
    }
    if (reply->hasPressure) {
        values_.airspeed = reply->airspeed;
        values_.pressureAltitude = reply->pressureAltitude;
        setPressureValid(true);
    }
    if (reply->hasAttitude) {
        values_.pitch = reply->pitch;
        values_.roll = reply->roll;
        values_.yaw = reply->yaw;
        setAttitudeValid(true);
    }
    setDirty(true);
}

void InputAdapterJSONPlugin::resetValues()
{
    {
        std::lock_guard guard(lock);
        values_ = {};
        values_.airspeed = -1;
    }
    InputAdapterSocket::resetValues();
}

JSONPluginReply::Values InputAdapterJSONPlugin::values() const
{
    std::lock_guard guard(const_cast<std::mutex&>(lock));
    return values_;
}

bool InputAdapterJSONPlugin::updateManager(SensorsManager* manager)
{
    JSONPluginReply::Values v;
    {
        std::lock_guard guard(lock);
        if (!dirty())
            return false;
        v = values_;
        setDirty(false);
    }
    const bool attitude = attitudeValid();
    bool moved = false;
    manager->updateState([&](SensorsState& s) {
        if (v.timestamp > s.GPSTimestamp + 0.75) {
            s.GPSTimestamp = v.timestamp;
            s.latitude = v.latitude;
            s.longitude = v.longitude;
            s.isLocationValid = true;
            moved = true;
        }
        if (v.speed >= 0) {
            s.speed = v.speed;
            s.altitude = v.altitude;
        }
        if (v.airspeed >= 0) {
            s.airspeed = v.airspeed;
            s.setRawPressureAltitude(v.pressureAltitude);
            s.isPressureValid = true;
        }
        s.course = v.course;
        // Attitude only once the server sent some.
        if (attitude) {
            s.pitch = v.pitch;
            s.roll = v.roll;
            s.isAttitudeValid = true;
            s.setTrueHeading(v.yaw);
        }
        s.verticalAccuracy = 30;
        s.horizontalAccuracy = 10;
    });
    if (moved) {
        manager->computeAlternateCourseAndSpeed();
        std::lock_guard guard(lock);
        values_.timestamp = PlatformClock::current().wallSeconds();
    }
    return true;
}
