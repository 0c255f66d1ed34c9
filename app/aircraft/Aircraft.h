// The current aircraft as the navigation plans see it: the default aircraft
// of the aircraft list (the folder named by the setting "default_aircraft"),
// its cruise speed, the fuel it burns in a given time and its identity texts.
// It reads the profile folder's "profileGeneral.json" and, for the fuel unit,
// "profileUnits.json" (fuel by mass, in kilograms or pounds). Main thread.
#pragma once

#include <string>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

class Aircraft : public NSObject {
public:
    static void setAircraftListPath(Ref<NSString> path);
    static Ref<NSString> aircraftListPath();
    // Stores the folder name under "default_aircraft" (nil removes it) and
    // drops the cached default aircraft.
    static void setDefaultAircraft(const NSString* folderName);
    // The aircraft of "default_aircraft" in the list folder, opened once and
    // kept; nil without the setting or when its profile cannot be read.
    static Ref<Aircraft> getDefaultAircraft();
    // The aircraft of a profile folder; nil when its general profile cannot be read.
    static Ref<Aircraft> aircraftAtPath(const NSString* path);

    // Metres per second, or nil when the profile has none.
    Ref<NSNumber> cruiseSpeedInMps() const;
    // "%.02f %s" of the fuel burnt in that time and the fuel unit; nil for a
    // negative time or without a fuel flow.
    Ref<NSString> fuelConsumptionInfoForTime(long seconds) const;
    Ref<NSString> identifier() const;
    Ref<NSString> manufacturer() const;
    // The model upper-cased, trimmed at both ends of everything but A-Z and 0-9.
    Ref<NSString> atcType() const;

private:
    Aircraft() = default;

    Ref<NSString> callsign_, manufacturer_, model_;
    Ref<NSNumber> cruiseSpeedMps_;
    Ref<NSNumber> fuelFlowKgPerHour_;
    bool fuelInPounds_ = false;
};
