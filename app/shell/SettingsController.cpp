#include "app/shell/SettingsController.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Ref.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;

}  // namespace

SettingsController* SettingsController::sharedController()
{
    // Never released: any thread may ask until the process ends.
    static SettingsController* const shared = [] {
        auto* controller = new SettingsController();
        controller->retain();
        return controller;
    }();
    return shared;
}

long long SettingsController::integerForKey(const char* key)
{
    Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(key).get());
    auto* number = dynamic_cast<NSNumber*>(value.get());
    return number ? number->longLongValue() : 0;
}

bool SettingsController::boolForKey(const char* key)
{
    return integerForKey(key) != 0;
}

double SettingsController::distanceFactor() const
{
    switch (integerForKey(kUnitsKey)) {
    case 1:
        return 1609.344;
    case 2:
        return 1000.0;
    default:
        return 1852.0;
    }
}

std::string SettingsController::distanceUnit() const
{
    switch (integerForKey(kUnitsKey)) {
    case 1:
        return "sm";
    case 2:
        return "km";
    default:
        return "nm";
    }
}

double SettingsController::speedFactor() const
{
    switch (integerForKey(kUnitsKey)) {
    case 1:
        return 2.2374;
    case 2:
        return 3.6;
    default:
        return 1.9438445;
    }
}

std::string SettingsController::speedUnit() const
{
    switch (integerForKey(kUnitsKey)) {
    case 1:
        return "mph";
    case 2:
        return "km/h";
    default:
        return "kts";
    }
}

double SettingsController::heightFactor() const
{
    return integerForKey(kHeightUnitKey) == 1 ? 1.0 : kFeetPerMetre;
}

std::string SettingsController::heightUnit() const
{
    return integerForKey(kHeightUnitKey) == 1 ? "m" : "ft";
}

double SettingsController::lengthFactor() const
{
    return integerForKey(kRunwayUnitsKey) == 1 ? 1.0 : kFeetPerMetre;
}

double SettingsController::pressureFactor() const
{
    return integerForKey(kPressureUnitKey) == 1 ? 0.0295300586467 : 1.0;
}

std::string SettingsController::pressureUnit() const
{
    return integerForKey(kPressureUnitKey) == 1 ? "in" : "hpa";
}

bool SettingsController::autoAdjustObs() const
{
    return boolForKey(kAutoAdjustObsKey);
}
