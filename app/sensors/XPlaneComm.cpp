#include "app/sensors/XPlaneComm.h"

#include <cmath>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";

// kg/s to US gallons of aviation gasoline (6.01 lb each) an hour.
constexpr double kFuelFlowFactor = 3600 * 2.20462 / 6.01;

const char* const kEngineKeys[12] = {"tank1",       "tank2",   "manifoldPressure", "fuelFlow",
                                     "fuelPressure", "oilPressure", "oilTemp",     "CHT",
                                     "EGT",          "batteryAmps", "batteryVolts", "engineRpm"};

}  // namespace

BaseString* XPlaneComm::loginPassword(BaseObject* settings)
{
    BaseObject* value = settings->valueForKey(BaseString::stringWithCString(kPasswordKey));
    if (BaseObject::hasClassName(value, "BaseString") && !static_cast<BaseString*>(value)->isEmpty())
        return static_cast<BaseString*>(value);
    return BaseMD5::md5OfString(BaseString::stringWithCString(""));
}

XPlaneComm::XPlaneComm(const char* host, uint16_t port, std::function<void()> onReply) : onReply_(std::move(onReply))
{
    BaseAutoreleasePool pool;
    center_ = retain(DistantObjectsCenter::createClient(host, port));
    if (!center_)
        return;
    const int result = center_->login(BaseString::stringWithCString(kUserAgent), nullptr,
                                      loginPassword(BaseUserDefaults::standardUserDefaults(1)));
    if (result != DistantObjectsCenter::kLoginAccepted)
        return;  // left without a delegate: its replies are never read
    BaseString* device = center_->peerDeviceName();
    Diagnostics::reportFormat(Diagnostics::Level::info, kLogArea, "Logged in to %s\n",
                              device ? device->cString() : "");
    center_->setDelegate(this);
}

XPlaneComm::~XPlaneComm()
{
    if (center_) {
        center_->setDelegate(nullptr);
        center_->close();
        release(center_);
    }
}

bool XPlaneComm::isConnected() const
{
    return center_ && !closed_ && !center_->isDisconnected();
}

void XPlaneComm::requestData()
{
    BaseAutoreleasePool pool;
    auto* request = new (0) BaseDictionary();
    request->setCStringForCStringKey("1", "cmd_id");
    center_->sendObject(request);
}

XPlaneComm::Values XPlaneComm::values() const
{
    std::lock_guard guard(valuesLock_);
    return values_;
}

void XPlaneComm::didReceiveObject(BaseObject* object, DistantObjectsCenter*)
{
    auto* reply = dynamic_cast<BaseDictionary*>(object);
    if (!reply)
        return;
    {
        std::lock_guard guard(valuesLock_);
        auto read = [&](const char* key, double& slot, double factor = 1) {
            auto* number = dynamic_cast<BaseNumber*>(reply->objectForCStringKey(key));
            if (number && std::isfinite(number->doubleValue()))
                slot = number->doubleValue() * factor;
        };
        read("latitude", values_.latitude);
        read("longitude", values_.longitude);
        read("altitude", values_.altitude);
        read("course", values_.course);
        read("speed", values_.speed);
        read("verticalSpeed", values_.verticalSpeed);
        read("pitch", values_.pitch);
        read("roll", values_.roll);
        read("yaw", values_.yaw);
        read("slip", values_.slip);
        read("accelerationZ", values_.accelerationZ);
        for (int i = 0; i < 12; ++i)
            read(kEngineKeys[i], values_.engine[i], i == 3 ? kFuelFlowFactor : 1);
    }
    if (onReply_)
        onReply_();
}

void XPlaneComm::didConnect(DistantObjectsCenter*) {}

void XPlaneComm::centerDidClose(DistantObjectsCenter*)
{
    // The poller lets the connection go when it next looks.
    closed_ = true;
}
