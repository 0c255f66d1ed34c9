#include "app/aircraft/Aircraft.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "platform/foundation/NSUserDefaults.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr char kDefaultAircraftKey[] = "default_aircraft";
constexpr double kPoundsPerKilogram = 2.2046226218;

struct ClassState {
    std::mutex mutex;
    Ref<NSString> listPath;
    Ref<Aircraft> defaultAircraft;
};

ClassState& classState()
{
    static ClassState* const state = new ClassState;
    return *state;
}

// The value at a key path of a JSON profile file, or null (pool-owned).
BaseObject* profileValue(BaseObject* profile, const char* keyPath)
{
    return profile ? profile->valueForKeyPath(BaseString::stringWithCString(keyPath)) : nullptr;
}

Ref<NSString> profileText(BaseObject* profile, const char* keyPath)
{
    auto* text = dynamic_cast<BaseString*>(profileValue(profile, keyPath));
    return text ? nsStringFromBaseString(text, true) : nullptr;
}

Ref<NSNumber> profileNumber(BaseObject* profile, const char* keyPath)
{
    auto* number = dynamic_cast<BaseNumber*>(profileValue(profile, keyPath));
    return number ? nsNumberFromBaseNumber(number) : nullptr;
}

BaseObject* readProfile(const NSString* folder, const char* file)
{
    return BaseObject::objectWithContentsOfFile(
        BaseString::stringWithCString(folder->stringByAppendingPathComponent(file)->UTF8String()), nullptr);
}

}  // namespace

void Aircraft::setAircraftListPath(Ref<NSString> path)
{
    std::lock_guard lock(classState().mutex);
    classState().listPath = std::move(path);
}

Ref<NSString> Aircraft::aircraftListPath()
{
    std::lock_guard lock(classState().mutex);
    return classState().listPath;
}

void Aircraft::setDefaultAircraft(const NSString* folderName)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    Ref<NSString> key = NSString::stringWithUTF8String(kDefaultAircraftKey);
    if (folderName)
        defaults->setObject(NSString::stringWithUTF8String(folderName->UTF8String()), key);
    else
        defaults->removeObjectForKey(key.get());
    std::lock_guard lock(classState().mutex);
    classState().defaultAircraft.reset();
}

Ref<Aircraft> Aircraft::getDefaultAircraft()
{
    Ref<NSString> listPath;
    {
        std::lock_guard lock(classState().mutex);
        if (classState().defaultAircraft)
            return classState().defaultAircraft;
        listPath = classState().listPath;
    }
    Ref<NSObject> name =
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(kDefaultAircraftKey).get());
    const auto* folderName = dynamic_cast<const NSString*>(name.get());
    if (!folderName || !listPath)
        return nullptr;
    Ref<Aircraft> aircraft = aircraftAtPath(listPath->stringByAppendingPathComponent(folderName).get());
    std::lock_guard lock(classState().mutex);
    classState().defaultAircraft = aircraft;
    return aircraft;
}

Ref<Aircraft> Aircraft::aircraftAtPath(const NSString* path)
{
    BaseAutoreleasePool pool;
    BaseObject* general = readProfile(path, "profileGeneral.json");
    if (!dynamic_cast<BaseDictionary*>(general))
        return nullptr;
    BaseObject* units = readProfile(path, "profileUnits.json");
    Ref<Aircraft> aircraft(new Aircraft);
    aircraft->callsign_ = profileText(general, "general.callsign");
    aircraft->manufacturer_ = profileText(general, "general.manufacturer");
    aircraft->model_ = profileText(general, "general.model");
    aircraft->cruiseSpeedMps_ = profileNumber(general, "general.standard_cruise_speed_mps");
    aircraft->fuelFlowKgPerHour_ = profileNumber(general, "general.fuel_flow_at_standard_power_settings");
    Ref<NSNumber> pounds = profileNumber(units, "units.fuel.mass.1_unit.lbs");
    aircraft->fuelInPounds_ = pounds && pounds->boolValue();
    return aircraft;
}

Ref<NSNumber> Aircraft::cruiseSpeedInMps() const { return cruiseSpeedMps_; }

Ref<NSString> Aircraft::fuelConsumptionInfoForTime(long seconds) const
{
    if (seconds < 0 || !fuelFlowKgPerHour_)
        return nullptr;
    double flow = fuelFlowKgPerHour_->doubleValue() * (fuelInPounds_ ? kPoundsPerKilogram : 1);
    char text[64];
    std::snprintf(text, sizeof text, "%.02f %s", static_cast<double>(seconds) * flow / 3600,
                  fuelInPounds_ ? "lb" : "kg");
    return NSString::stringWithUTF8String(text);
}

Ref<NSString> Aircraft::identifier() const { return callsign_; }

Ref<NSString> Aircraft::manufacturer() const { return manufacturer_; }

Ref<NSString> Aircraft::atcType() const
{
    if (!model_)
        return nullptr;
    std::string model = model_->uppercaseString()->text();
    auto keep = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    std::size_t begin = 0, end = model.size();
    while (begin < end && !keep(model[begin]))
        ++begin;
    while (end > begin && !keep(model[end - 1]))
        --end;
    return NSString::stringWithUTF8String(model.substr(begin, end - begin).c_str());
}
