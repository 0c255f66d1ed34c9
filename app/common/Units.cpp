#include "app/common/Units.h"

#include <utility>

#include "app/common/SettingKeys.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;

std::vector<std::string> coordinateNames(bool abbreviated)
{
    BaseAutoreleasePool pool;
    BaseArray* names = CoordinatesManager::sharedManager()->modeNames(abbreviated);
    std::vector<std::string> all;
    for (uint32_t i = 0; names && i < names->count(); ++i)
        all.emplace_back(static_cast<BaseString*>(names->objectAtIndex(i))->cString());
    return all;
}

}  // namespace

const Units& Units::sharedUnits()
{
    // Never destroyed: asked on any thread until the process ends.
    static const Units& shared = *new Units();
    return shared;
}

Units::Units(Ref<NSUserDefaults> defaults) : defaults_(std::move(defaults)) {}

Ref<NSUserDefaults> Units::defaults() const
{
    return defaults_ ? defaults_ : NSUserDefaults::standardUserDefaults();
}

long long Units::integerForKey(const char* key) const
{
    Ref<NSObject> value = defaults()->objectForKey(NSString::stringWithUTF8String(key).get());
    auto* number = dynamic_cast<NSNumber*>(value.get());
    return number ? number->longLongValue() : 0;
}

bool Units::boolForKey(const char* key) const { return integerForKey(key) != 0; }

double Units::distanceFactor() const
{
    switch (integerForKey(SettingKeys::kUnitsKey)) {
    case 1:
        return 1609.344;
    case 2:
        return 1000.0;
    default:
        return 1852.0;
    }
}

std::string Units::distanceUnit() const
{
    switch (integerForKey(SettingKeys::kUnitsKey)) {
    case 1:
        return "sm";
    case 2:
        return "km";
    default:
        return "nm";
    }
}

double Units::speedFactor() const
{
    switch (integerForKey(SettingKeys::kUnitsKey)) {
    case 1:
        return 2.2374;
    case 2:
        return 3.6;
    default:
        return 1.9438445;
    }
}

std::string Units::speedUnit() const
{
    switch (integerForKey(SettingKeys::kUnitsKey)) {
    case 1:
        return "mph";
    case 2:
        return "km/h";
    default:
        return "kts";
    }
}

double Units::heightFactor() const { return integerForKey(SettingKeys::kHeightUnitKey) == 1 ? 1.0 : kFeetPerMetre; }

std::string Units::heightUnit() const { return integerForKey(SettingKeys::kHeightUnitKey) == 1 ? "m" : "ft"; }

double Units::lengthFactor() const { return integerForKey(SettingKeys::kRunwayUnitsKey) == 1 ? 1.0 : kFeetPerMetre; }

double Units::pressureFactor() const
{
    return integerForKey(SettingKeys::kPressureUnitKey) == 1 ? 0.0295300586467 : 1.0;
}

std::string Units::pressureUnit() const { return integerForKey(SettingKeys::kPressureUnitKey) == 1 ? "in" : "hpa"; }

bool Units::autoAdjustObs() const { return boolForKey(SettingKeys::kAutoAdjustObsKey); }

bool Units::showDisclaimer() const { return !boolForKey(SettingKeys::kDisableDisclaimerKey); }

// ---- choices ------------------------------------------------------------------------

const std::vector<std::string>& Units::units()
{
    static const std::vector<std::string>& list =
        *new std::vector<std::string>{"Nautical miles & knots", "Statute miles & mph", "Kilometers & km/h"};
    return list;
}

const std::vector<std::string>& Units::shortUnits()
{
    static const std::vector<std::string>& list = *new std::vector<std::string>{"NM & KTS", "SM & MPH", "KM & KM/H"};
    return list;
}

const std::vector<std::string>& Units::heightAndLengthunits()
{
    static const std::vector<std::string>& list = *new std::vector<std::string>{"Feet", "Meters"};
    return list;
}

const std::vector<std::string>& Units::pressureUnits()
{
    static const std::vector<std::string>& list =
        *new std::vector<std::string>{"Hectopascal (hPa)", "Inches of mercury (inHg)"};
    return list;
}

const std::vector<std::string>& Units::northMode()
{
    static const std::vector<std::string>& list =
        *new std::vector<std::string>{"Use magnetic north", "Use true north"};
    return list;
}

std::vector<std::string> Units::coordinatesMode() { return coordinateNames(false); }

std::vector<std::string> Units::shortCoordinatesMode() { return coordinateNames(true); }

std::string Units::getConstrainedValuesForArray(const std::vector<std::string>& values, const char* key) const
{
    const long long value = integerForKey(key);
    if (values.empty())
        return "n/a";
    if (value >= 0 && value < static_cast<long long>(values.size()))
        return values[static_cast<std::size_t>(value)];
    // Showing the row repairs a setting out of range.
    Ref<NSUserDefaults> store = defaults();
    store->setObject(NSNumber::numberWithLongLong(0), NSString::stringWithUTF8String(key));
    store->synchronize();
    return values.front();
}
