#include "pelindor/aircraft/WBCalculation.h"

#include <cstdlib>
#include <string>

#include "pelindor/aircraft/UnitsAircraftProfile.h"
#include "pelindor/aircraft/WBAircraftProfile.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"

namespace {

// The load lists besides the seats, with the key of their load.
struct LoadList {
    const char* keyPath;
    const char* loadKey;
};

constexpr LoadList kStationLoads[] = {
    {"WB.weightsLocations.3_baggage", "weight"},
    {"WB.weightsLocations.4_misc", "weight"},
    {"WB.weightsLocations.2_fuel", "volume"},
};

BaseArray* listAt(BaseObject* document, const char* keyPath)
{
    return dynamic_cast<BaseArray*>(document->valueForKeyPath(BaseString::stringWithCString(keyPath)));
}

// The arm of a profile entry: a number by its value, a text by its leading
// decimal number, anything else 0.
double armOf(const BaseObject* entry)
{
    const auto* station = dynamic_cast<const BaseDictionary*>(entry);
    const BaseObject* arm = BaseDictionary::objectForCStringKey(station, "arm");
    if (const auto* number = dynamic_cast<const BaseNumber*>(arm))
        return number->doubleValue();
    if (const auto* text = dynamic_cast<const BaseString*>(arm))
        return std::strtod(text->cString(), nullptr);
    return 0;
}

// The load under the key of an entry, when it is a number other than the unset mark.
BaseNumber* loadOf(BaseObject* entry, const char* key)
{
    auto* load = dynamic_cast<BaseDictionary*>(entry);
    return load ? AircraftProfile::enteredNumber(load->objectForCStringKey(key)) : nullptr;
}

void replaceLoad(BaseObject* entry, const char* key, double value)
{
    auto* number = new BaseNumber(value);
    static_cast<BaseDictionary*>(entry)->setObjectForCStringKey(number, key);
    BaseObject::release(number);
}

} // namespace

WBCalculation::WBCalculation(WBAircraftProfile* wbProfile, UnitsAircraftProfile* unitsProfile)
    : wbProfile_(retain(wbProfile)), unitsProfile_(retain(unitsProfile))
{
    buildLoads();
    envelopePath_ = newEnvelopePath();
}

WBCalculation::~WBCalculation()
{
    release(envelopePath_);
    release(wbProfile_);
    release(unitsProfile_);
}

const char* WBCalculation::className() const { return "WBCalculation"; }

void WBCalculation::buildLoads()
{
    auto* unset = new BaseNumber(AircraftProfile::kUnsetMark);
    auto setEntry = [&](const std::string& path, const BaseObject* profileEntry, const char* loadKey) {
        auto* station = dynamic_cast<const BaseDictionary*>(profileEntry);
        if (BaseObject* tag = BaseDictionary::objectForCStringKey(station, "~tag"))
            (void)setValueForKeyPath(tag, BaseString::stringWithCString((path + ".~tag").c_str()), nullptr, 1);
        (void)setValueForKeyPath(unset, BaseString::stringWithCString((path + "." + loadKey).c_str()), nullptr, 1);
    };
    if (BaseArray* rows = listAt(wbProfile_, "WB.weightsLocations.1_seats"))
        for (uint32_t r = 1; r < rows->count(); ++r)
            if (auto* row = dynamic_cast<BaseArray*>(rows->objectAtIndex(r)))
                for (uint32_t s = 1; s < row->count(); ++s)
                    setEntry("WB.weightsLocations.1_seats." + std::to_string(r - 1) + "." + std::to_string(s - 1),
                             row->objectAtIndex(s), "weight");
    for (const LoadList& list : kStationLoads)
        if (BaseArray* entries = listAt(wbProfile_, list.keyPath))
            for (uint32_t i = 1; i < entries->count(); ++i)
                setEntry(std::string(list.keyPath) + "." + std::to_string(i - 1), entries->objectAtIndex(i),
                         list.loadKey);
    release(unset);
}

std::vector<std::pair<float, float>> WBCalculation::envelopePoints() const
{
    std::vector<std::pair<float, float>> points;
    BaseArray* envelope = listAt(wbProfile_, "WB.limits.envelope");
    for (uint32_t i = 1; envelope && i < envelope->count(); ++i) {
        auto* point = dynamic_cast<BaseDictionary*>(envelope->objectAtIndex(i));
        points.emplace_back(static_cast<float>(BaseDictionary::doubleForCStringKey(point, "arm", 0)),
                            static_cast<float>(BaseDictionary::doubleForCStringKey(point, "weight", 0)));
    }
    return points;
}

BaseDrawPath* WBCalculation::newEnvelopePath() const
{
    auto* path = new BaseDrawPath();
    const auto points = envelopePoints();
    if (points.empty())
        return path;
    path->moveTo(points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i)
        path->lineTo(points[i].first, points[i].second);
    path->closePath();
    return path;
}

void WBCalculation::convertToDisplayUnits()
{
    wbProfile_->convertToDisplayUnits();
    if (!inInternalUnits_)
        return;
    inInternalUnits_ = false;
    convertLoads(false);
}

void WBCalculation::convertToInternalUnits()
{
    wbProfile_->convertToInternalUnits();
    if (inInternalUnits_)
        return;
    inInternalUnits_ = true;
    convertLoads(true);
}

void WBCalculation::convertLoads(bool toInternal)
{
    BaseCollectionLocker locker(this);
    double factor = unitsProfile_->kilogramsPerWeightUnit();
    if (!toInternal)
        factor = 1.0 / factor;
    auto convertWeight = [&](BaseObject* entry) {
        if (BaseNumber* weight = loadOf(entry, "weight"))
            replaceLoad(entry, "weight", weight->doubleValue() * factor);
    };
    if (BaseArray* rows = listAt(this, "WB.weightsLocations.1_seats"))
        for (uint32_t r = rows->count(); r-- > 0;)
            if (auto* row = dynamic_cast<BaseArray*>(rows->objectAtIndex(r)))
                for (uint32_t s = row->count(); s-- > 0;)
                    convertWeight(row->objectAtIndex(s));
    for (const char* keyPath : {"WB.weightsLocations.3_baggage", "WB.weightsLocations.4_misc"})
        if (BaseArray* entries = listAt(this, keyPath))
            for (uint32_t i = entries->count(); i-- > 0;)
                convertWeight(entries->objectAtIndex(i));
    if (BaseArray* tanks = listAt(this, "WB.weightsLocations.2_fuel"))
        for (uint32_t i = tanks->count(); i-- > 0;)
            if (BaseNumber* volume = loadOf(tanks->objectAtIndex(i), "volume")) {
                auto* converted = new BaseNumber(volume->doubleValue());
                unitsProfile_->convertFuel(converted, toInternal);
                static_cast<BaseDictionary*>(tanks->objectAtIndex(i))->setObjectForCStringKey(converted, "volume");
                release(converted);
            }
    release(envelopePath_);
    envelopePath_ = newEnvelopePath();
}

void WBCalculation::compute()
{
    BaseCollectionLocker locker(this);
    BaseCollectionLocker profileLocker(wbProfile_);
    zeroFuelArm_ = 0;
    double zeroFuelWeight = BaseObject::doubleFromObject(wbProfile_->valueAtPath("WB.empty.weight"), 0);
    float moment = static_cast<float>(BaseObject::doubleFromObject(wbProfile_->valueAtPath("WB.empty.arm"), 0)
                                      * zeroFuelWeight);
    auto addLoad = [&](double& total, double load, double arm) {
        total += load;
        moment = static_cast<float>(moment + arm * load);
    };
    BaseArray* profileRows = listAt(wbProfile_, "WB.weightsLocations.1_seats");
    if (BaseArray* rows = listAt(this, "WB.weightsLocations.1_seats"))
        for (uint32_t r = 0; r < rows->count(); ++r) {
            auto* row = dynamic_cast<BaseArray*>(rows->objectAtIndex(r));
            auto* profileRow = profileRows ? dynamic_cast<BaseArray*>(profileRows->objectAtIndex(r + 1)) : nullptr;
            for (uint32_t s = 0; row && s < row->count(); ++s)
                if (BaseNumber* weight = loadOf(row->objectAtIndex(s), "weight"))
                    addLoad(zeroFuelWeight, weight->doubleValue(),
                            armOf(profileRow ? profileRow->objectAtIndex(s + 1) : nullptr));
        }
    for (const char* keyPath : {"WB.weightsLocations.3_baggage", "WB.weightsLocations.4_misc"}) {
        BaseArray* profileList = listAt(wbProfile_, keyPath);
        if (BaseArray* entries = listAt(this, keyPath))
            for (uint32_t i = 0; i < entries->count(); ++i)
                if (BaseNumber* weight = loadOf(entries->objectAtIndex(i), "weight"))
                    addLoad(zeroFuelWeight, weight->doubleValue(),
                            armOf(profileList ? profileList->objectAtIndex(i + 1) : nullptr));
    }
    zeroFuelWeight_ = static_cast<float>(zeroFuelWeight);
    if (zeroFuelWeight_ == 0)
        return;
    double takeOffWeight = zeroFuelWeight;
    zeroFuelArm_ = static_cast<float>(moment / zeroFuelWeight);
    BaseArray* profileTanks = listAt(wbProfile_, "WB.weightsLocations.2_fuel");
    const double poundsFactor = unitsProfile_->boolAtPath("units.weightArm.weight.lbs")
                                    ? UnitsAircraftProfile::kKilogramsPerPound
                                    : 1.0;
    if (BaseArray* tanks = listAt(this, "WB.weightsLocations.2_fuel"))
        for (uint32_t i = 0; i < tanks->count(); ++i)
            if (BaseNumber* volume = loadOf(tanks->objectAtIndex(i), "volume")) {
                // In internal units the loads hold fuel as kilograms already.
                const double fuelWeight = inInternalUnits_ ? volume->doubleValue()
                                                           : volume->doubleValue()
                                                                 * unitsProfile_->kilogramsPerFuelUnit() / poundsFactor;
                addLoad(takeOffWeight, fuelWeight,
                        armOf(profileTanks ? profileTanks->objectAtIndex(i + 1) : nullptr));
            }
    takeOffWeight_ = static_cast<float>(takeOffWeight);
    takeOffArm_ = static_cast<float>(moment / takeOffWeight);
}

bool WBCalculation::isTakeOffWeightWithinLimit()
{
    return takeOffWeight_ < BaseObject::doubleFromObject(wbProfile_->valueAtPath("WB.limits.maxWeight.takeOffWeight"), 0);
}

bool WBCalculation::isZeroFuelWeightWithinLimit()
{
    return zeroFuelWeight_ < BaseObject::doubleFromObject(wbProfile_->valueAtPath("WB.limits.maxWeight.landingWeight"), 0);
}

bool WBCalculation::isTakeOffInsideEnvelope() const
{
    return envelopePath_->containsPoint(static_cast<double>(takeOffArm_), static_cast<double>(takeOffWeight_));
}

bool WBCalculation::isZeroFuelInsideEnvelope() const
{
    return envelopePath_->containsPoint(static_cast<double>(zeroFuelArm_), static_cast<double>(zeroFuelWeight_));
}
