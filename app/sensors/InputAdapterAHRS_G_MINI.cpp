#include "app/sensors/InputAdapterAHRS_G_MINI.h"

#include "app/sensors/SensorsManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/UILabel.h"

namespace {

class AHRSClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterAHRS_G_MINI"; }
    std::string make() const override { return "Levil"; }
    std::string model() const override { return "AHRS G Mini / iLevil"; }
    std::string description() const override { return "Attitude & pressure external module"; }
    std::string shortID() const override { return "Levil"; }
    bool defaultOn() const override { return false; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterAHRS_G_MINI::sharedAdapter(); }
};

Ref<NSObject> setting(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(key).get());
}

bool boolSetting(const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(setting(key).get());
    return number && number->boolValue();
}

uint16_t portSetting(const char* key, uint16_t fallback)
{
    auto* number = dynamic_cast<NSNumber*>(setting(key).get());
    if (!number || number->longLongValue() < 0 || number->longLongValue() > 65535)
        return fallback;
    return static_cast<uint16_t>(number->longLongValue());
}

void storeBool(const char* key, bool value)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(value), NSString::stringWithUTF8String(key));
    (void)defaults->synchronize();
}

}  // namespace

const InputAdapterClass& InputAdapterAHRS_G_MINI::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const AHRSClass* const adapterClass = new AHRSClass();
    return *adapterClass;
}

Ref<InputAdapterAHRS_G_MINI> InputAdapterAHRS_G_MINI::sharedAdapter()
{
    static InputAdapterAHRS_G_MINI* const shared = [] {
        auto* adapter = new InputAdapterAHRS_G_MINI();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterAHRS_G_MINI::InputAdapterAHRS_G_MINI() : InputAdapterUDPSocket(adapterClassObject())
{
    setRefreshRate(10);
    readSettings();
}

void InputAdapterAHRS_G_MINI::readSettings()
{
    auto* address = dynamic_cast<NSString*>(setting(kAddressKey).get());
    setInputAddress(address && *address->UTF8String() ? address->UTF8String() : kDefaultAddress);
    disableSpeed_ = boolSetting(kDisableAirspeedKey);
    const bool udp = boolSetting(kUseUDPKey);
    setUseUDP(udp);
    setInputPort(udp ? portSetting(kUDPPortKey, kDefaultUDPPort) : portSetting(kTCPPortKey, kDefaultTCPPort));
    setSecondInputPort(portSetting(kSecondUDPPortKey, kDefaultSecondUDPPort));
}

bool InputAdapterAHRS_G_MINI::_startAdapter()
{
    // A start after a loss keeps the protocol and ports it had; a fresh one reads them.
    if (!isReading() && !reconnectionScheduled())
        readSettings();
    return InputAdapterUDPSocket::_startAdapter();
}

void InputAdapterAHRS_G_MINI::setDisableSpeed(bool disable)
{
    disableSpeed_ = disable;
    storeBool(kDisableAirspeedKey, disable);
}

void InputAdapterAHRS_G_MINI::setUseAirspeed(bool use)
{
    setDisableSpeed(!use);
}

void InputAdapterAHRS_G_MINI::registerProtocol(bool useUDP)
{
    storeBool(kUseUDPKey, useUDP);
    setUseUDP(useUDP);
    setInputPort(useUDP ? portSetting(kUDPPortKey, kDefaultUDPPort) : portSetting(kTCPPortKey, kDefaultTCPPort));
    setSecondInputPort(portSetting(kSecondUDPPortKey, kDefaultSecondUDPPort));
}

Ref<UITableViewCell> InputAdapterAHRS_G_MINI::makeSwitchCell(const char* label,
                                                             void (InputAdapterAHRS_G_MINI::*changed)(bool)) const
{
    auto cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, label);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->textLabel()->setText(NSString::stringWithUTF8String(label));
    auto toggle = makeRef<UISwitch>();
    // The shared adapter outlives its rows: the switch holds it unretained.
    auto* self = const_cast<InputAdapterAHRS_G_MINI*>(this);
    UISwitch* raw = toggle.get();
    toggle->addTarget(self, [self, changed, raw](UIControl*) { (self->*changed)(raw->isOn()); },
                      UIControlEventValueChanged);
    cell->setAccessoryView(toggle);
    return cell;
}

UITableViewCell* InputAdapterAHRS_G_MINI::settingCellAtIndex(int index) const
{
    if (!airspeedCell_) {
        airspeedCell_ = makeSwitchCell("Use airspeed", &InputAdapterAHRS_G_MINI::setUseAirspeed);
        protocolCell_ = makeSwitchCell("Use UDP", &InputAdapterAHRS_G_MINI::registerProtocol);
    }
    UITableViewCell* cell = index == 1 ? protocolCell_.get() : airspeedCell_.get();
    static_cast<UISwitch*>(cell->accessoryView())->setOn(index == 1 ? useUDP() : !disableSpeed());
    return cell;
}

void InputAdapterAHRS_G_MINI::parseMessage(const NSString* message)
{
    if (!message)
        return;
    if (!module_.parseMessage(message->UTF8String())) {
        InputAdapterUDPSocket::parseMessage(message);
        return;
    }
    setAttitudeValid(module_.readings().attitudeValid);
    setPressureValid(module_.readings().pressureValid);
    setDirty(module_.readings().dirty);
}

void InputAdapterAHRS_G_MINI::parseData(const NSData* data)
{
    if (!data)
        return;
    module_.parseData(std::string_view(static_cast<const char*>(data->bytes()), data->length()));
    const AttitudeModuleParser::Readings& r = module_.readings();
    setLocationValid(r.Fix && r.NACp >= 1 && r.NACp <= 11);
    setAttitudeValid(module_.readings().attitudeValid);
    setPressureValid(module_.readings().pressureValid);
    setDirty(module_.readings().dirty);
}

void InputAdapterAHRS_G_MINI::resetValues()
{
    {
        std::lock_guard guard(lock);
        module_.resetValues();
    }
    InputAdapterUDPSocket::resetValues();
}

AttitudeModuleParser::Readings InputAdapterAHRS_G_MINI::readings() const
{
    std::lock_guard guard(const_cast<std::mutex&>(lock));
    return module_.readings();
}

bool InputAdapterAHRS_G_MINI::hasLocation() const
{
    return readings().Fix;
}

bool InputAdapterAHRS_G_MINI::updateManager(SensorsManager* manager)
{
    AttitudeModuleParser::Readings r;
    {
        std::lock_guard guard(lock);
        if (!module_.readings().dirty || status() != kStatusConnected)
            return false;
        r = module_.readings();
        module_.setDirty(false);
        setDirty(false);
    }
    const bool disableSpeed = disableSpeed_;
    const double now = PlatformClock::current().wallSeconds();
    manager->updateState([&](SensorsState& s) {
        // Attitude only from attitude data: a module that sent position
        // alone leaves the attitude as it was, and not valid.
        if (r.attitudeValid) {
            s.setMagneticHeading(r.yawValue);
            s.pitch = r.pitchValue;
            s.roll = r.rollValue;
            s.accelerationY = r.GValue;
        }
        s.isAttitudeValid = r.attitudeValid && r.errorValue == 0;
        if (r.speedInMPS >= 0) {
            s.airspeed = disableSpeed ? 0 : r.speedInMPS;
            s.isAirspeedValid = !disableSpeed;
            s.setVerticalSpeed(r.rateOfClimbMPS);
            s.isRateOfClimbValid = true;
            s.isPressureValid = true;
            s.setRawPressureAltitude(r.pressureAltitudeFeet * 0.3048);
        }
        if (r.Fix) {
            s.speed = r.Ground_speed;
            s.course = r.GPS_heading;
            s.altitude = r.Geo_Altitude;
            s.longitude = r.GPS_Long;
            s.latitude = r.GPS_Lat;
            double horizontal = 0, vertical = 0;
            if (AttitudeModuleParser::accuracyForNACp(r.NACp, horizontal, vertical)) {
                s.horizontalAccuracy = horizontal;
                s.verticalAccuracy = vertical;
                if (!s.isRateOfClimbValid && r.NACp > 9)
                    s.setVerticalSpeed(r.GPS_VSI);
                s.isLocationValid = true;
            } else {
                s.isLocationValid = false;
            }
            s.GPSTimestamp = AttitudeModuleParser::combineWithUtcDate(r.UTC_seconds, now);
        }
    });
    return true;
}
