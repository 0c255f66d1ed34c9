#include "pelindor/aircraft/WBAircraftProfile.h"

#include <string>

#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

// The stations whose entries are {"arm", "~tag"}, in the order they are walked.
constexpr const char* kStationLists[] = {
    "WB.weightsLocations.3_baggage",
    "WB.weightsLocations.4_misc",
    "WB.weightsLocations.2_fuel",
};

// Multiplies the number under the key, unless it is the unset mark.
void scale(BaseDictionary* entry, const char* key, double factor)
{
    if (factor == 1.0)
        return;
    if (BaseNumber* number = AircraftProfile::enteredNumber(entry->objectForCStringKey(key))) {
        auto* scaled = new BaseNumber(number->doubleValue() * factor);
        entry->setObjectForCStringKey(scaled, key);
        BaseObject::release(scaled);
    }
}

// An entry whose arm is missing, unset or empty goes; otherwise its arm is
// scaled. True when the entry stays.
bool keepStation(BaseDictionary* entry, double armFactor)
{
    if (!entry || AircraftProfile::isUnsetOrEmpty(entry->objectForCStringKey("arm")))
        return false;
    scale(entry, "arm", armFactor);
    return true;
}

// Walks the user's entries of a list from the last to entry 1.
template <class Keep>
void filterEntries(BaseArray* list, Keep keep)
{
    if (!list)
        return;
    for (uint32_t i = list->count(); i-- > 1;)
        if (!keep(list->objectAtIndex(i)))
            list->removeObjectAtIndex(i);
}

bool isEnteredNumberAt(AircraftProfile* profile, const char* keyPath)
{
    return AircraftProfile::enteredNumber(profile->valueAtPath(keyPath)) != nullptr;
}

} // namespace

WBAircraftProfile::WBAircraftProfile(bool inInternalUnits) : inInternalUnits_(inInternalUnits) {}

WBAircraftProfile::WBAircraftProfile(const WBAircraftProfile* other) : inInternalUnits_(other->inInternalUnits_)
{
    units_ = retain(other->units_);
    BaseCollectionLocker locker(other);
    BaseDictionary* copied = other->content()->copy(0);
    content()->addEntriesFromDictionary(copied);
    release(copied);
    if (other->path()) {
        BaseString* path = other->path()->copy(0);
        setPath(path);
        release(path);
    }
}

WBAircraftProfile::~WBAircraftProfile() { release(units_); }

const char* WBAircraftProfile::className() const { return "WBAircraftProfile"; }

void WBAircraftProfile::writeDefaults(bool overwrite)
{
    auto* unset = new BaseNumber(kUnsetMark);
    BaseString* empty = BaseString::constantString("");
    for (const char* keyPath : {"WB.empty.arm", "WB.empty.weight", "WB.limits.envelope.0.weight",
                                "WB.limits.envelope.0.arm", "WB.limits.maxWeight.takeOffWeight",
                                "WB.limits.maxWeight.landingWeight"})
        setDefault(unset, keyPath, overwrite);
    for (const char* entry : {"WB.weightsLocations.1_seats.0.0", "WB.weightsLocations.1_seats.0.1",
                              "WB.weightsLocations.2_fuel.0", "WB.weightsLocations.3_baggage.0",
                              "WB.weightsLocations.4_misc.0"}) {
        const std::string prefix = std::string(entry) + ".";
        setDefault(unset, (prefix + "arm").c_str(), overwrite);
        setDefault(empty, (prefix + "~tag").c_str(), overwrite);
    }
    release(unset);
}

void WBAircraftProfile::setUnitsProfile(UnitsAircraftProfile* units) { setRetained(units_, units); }

void WBAircraftProfile::convertToInternalUnits()
{
    if (inInternalUnits_)
        return;
    inInternalUnits_ = true;
    convertUnits(true);
}

void WBAircraftProfile::convertToDisplayUnits()
{
    if (!inInternalUnits_)
        return;
    inInternalUnits_ = false;
    convertUnits(false);
}

void WBAircraftProfile::convertUnits(bool toInternal)
{
    if (!units_)
        return;
    BaseCollectionLocker mine(this);
    BaseCollectionLocker theirs(units_);
    double weightFactor = units_->kilogramsPerWeightUnit();
    double armFactor = units_->centimetresPerArmUnit();
    if (!toInternal) {
        weightFactor = 1.0 / weightFactor;
        armFactor = 1.0 / armFactor;
    }
    walkEntries(armFactor, weightFactor);
    auto* empty = dynamic_cast<BaseDictionary*>(valueAtPath("WB.empty"));
    if (empty) {
        scale(empty, "arm", armFactor);
        scale(empty, "weight", weightFactor);
    }
    if (auto* maxWeight = dynamic_cast<BaseDictionary*>(valueAtPath("WB.limits.maxWeight"))) {
        scale(maxWeight, "takeOffWeight", weightFactor);
        scale(maxWeight, "landingWeight", weightFactor);
    }
    setDirty(true);
}

void WBAircraftProfile::removeIncompleteEntries()
{
    BaseCollectionLocker locker(this);
    walkEntries(1.0, 1.0);
}

void WBAircraftProfile::walkEntries(double armFactor, double weightFactor)
{
    filterEntries(dynamic_cast<BaseArray*>(valueAtPath("WB.weightsLocations.1_seats")), [&](BaseObject* item) {
        auto* row = dynamic_cast<BaseArray*>(item);
        if (!row)
            return true;
        filterEntries(row, [&](BaseObject* seat) { return keepStation(dynamic_cast<BaseDictionary*>(seat), armFactor); });
        return row->count() != 1;
    });
    for (const char* list : kStationLists)
        filterEntries(dynamic_cast<BaseArray*>(valueAtPath(list)),
                      [&](BaseObject* entry) { return keepStation(dynamic_cast<BaseDictionary*>(entry), armFactor); });
    filterEntries(dynamic_cast<BaseArray*>(valueAtPath("WB.limits.envelope")), [&](BaseObject* item) {
        auto* point = dynamic_cast<BaseDictionary*>(item);
        if (!keepStation(point, armFactor) || isUnsetOrEmpty(point->objectForCStringKey("weight")))
            return false;
        scale(point, "weight", weightFactor);
        return true;
    });
}

BaseString* WBAircraftProfile::missingDataMessage()
{
    BaseCollectionLocker locker(this);
    const auto* envelope = dynamic_cast<const BaseArray*>(valueAtPath("WB.limits.envelope"));
    if (!envelope || envelope->count() <= 4)
        return BaseString::constantString("envelope must have at least 4 points");
    if (!isEnteredNumberAt(this, "WB.empty.arm"))
        return BaseString::constantString("empty arm not filled");
    if (!isEnteredNumberAt(this, "WB.empty.weight"))
        return BaseString::constantString("empty weight not filled");
    if (!isEnteredNumberAt(this, "WB.limits.maxWeight.takeOffWeight"))
        return BaseString::constantString("max takeoff weight not specified");
    if (!isEnteredNumberAt(this, "WB.limits.maxWeight.landingWeight"))
        return BaseString::constantString("max landing weight not specified");
    if (!valueAtPath("WB.weightsLocations.1_seats.1.1"))
        return BaseString::constantString("no seat arm data");
    return nullptr;
}
