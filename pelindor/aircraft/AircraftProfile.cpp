#include "pelindor/aircraft/AircraftProfile.h"

#include <string>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr uint32_t kComparisonFormat = BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys;

} // namespace

bool AircraftProfile::isEqual(const BaseObject* other) const
{
    const auto* profile = dynamic_cast<const AircraftProfile*>(other);
    if (!profile)
        return false;
    BaseCollectionLocker mine(this);
    BaseCollectionLocker theirs(profile);
    const BaseString* a = content()->toString(kComparisonFormat);
    const BaseString* b = profile->content()->toString(kComparisonFormat);
    return a && b && a->view() == b->view();
}

const char* AircraftProfile::className() const { return "AircraftProfile"; }

void AircraftProfile::didLoad()
{
    if (std::string(className()) != "AircraftProfile") {
        content()->removeObjectForCStringKey("general");
        return;
    }
    if (!path())
        return;
    BaseString* folderName = path()->stringByDeletingLastPathComponent()->lastPathComponent(1);
    if (!folderName || folderName->isEmpty())
        return;
    auto* callsign = dynamic_cast<BaseString*>(valueAtPath("general.callsign"));
    if (!callsign || callsign->view() != folderName->view())
        setValueAtPath(folderName, "general.callsign");
}

void AircraftProfile::convertToInternalUnits() {}

void AircraftProfile::convertToDisplayUnits() {}

void AircraftProfile::writeDefaults(bool overwrite)
{
    setDefault(BaseString::constantString(""), "general.callsign", overwrite);
}

BaseString* AircraftProfile::missingDataMessage() { return nullptr; }

void AircraftProfile::setDefault(BaseObject* value, const char* keyPath, bool overwrite)
{
    BaseCollectionLocker locker(this);
    if (overwrite || !valueAtPath(keyPath))
        setValueAtPath(value, keyPath);
}

BaseObject* AircraftProfile::valueAtPath(const char* keyPath)
{
    return valueForKeyPath(BaseString::stringWithCString(keyPath));
}

bool AircraftProfile::boolAtPath(const char* keyPath)
{
    const auto* number = dynamic_cast<const BaseNumber*>(valueAtPath(keyPath));
    return number && number->boolValue();
}

void AircraftProfile::setValueAtPath(BaseObject* value, const char* keyPath)
{
    (void)setValueForKeyPath(value, BaseString::stringWithCString(keyPath), nullptr, 1);
}

bool AircraftProfile::isUnsetOrEmpty(const BaseObject* value)
{
    if (!value)
        return true;
    if (const auto* text = dynamic_cast<const BaseString*>(value))
        return text->isEmpty();
    if (const auto* number = dynamic_cast<const BaseNumber*>(value))
        return number->doubleValue() == static_cast<double>(kUnsetMark);
    return false;
}

BaseNumber* AircraftProfile::enteredNumber(BaseObject* value)
{
    auto* number = dynamic_cast<BaseNumber*>(value);
    return number && number->doubleValue() != static_cast<double>(kUnsetMark) ? number : nullptr;
}
