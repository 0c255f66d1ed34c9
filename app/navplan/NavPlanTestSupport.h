// Plans, waypoint records and a default aircraft for the tests of the
// navigation plans (header only, not part of the library).
#pragma once

#include <filesystem>
#include <string>

#include "app/aircraft/Aircraft.h"
#include "app/navplan/NavPlanRecord.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"

// The name is derived from the identifier, "LSZB" giving "LSZB field", so a test can tell it from
// the name in a database. The default type 1 is the one the store tests give their aerodrome.
inline Ref<NSMutableDictionary> waypointRecord(const char* identifier, double latitude, double longitude, int type = 1)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(6);
    record->setObject(NSString::stringWithUTF8String(identifier), nsString(NavPlanRecord::kIdentifierKey));
    record->setObject(NSString::stringWithUTF8String((std::string(identifier) + " field").c_str()),
                      nsString(NavPlanRecord::kNameKey));
    record->setObject(NSNumber::numberWithLongLong(type), nsString(NavPlanRecord::kTypeKey));
    record->setObject(NSNumber::numberWithDouble(latitude), nsString(NavPlanRecord::kLatitudeKey));
    record->setObject(NSNumber::numberWithDouble(longitude), nsString(NavPlanRecord::kLongitudeKey));
    // The same elevation for each record; a test that depends on it has to set its own.
    record->setObject(NSNumber::numberWithLongLong(1200), nsString(NavPlanRecord::kElevationKey));
    return record;
}

// Gives the array inside the plan and not a copy, so additions reach the plan. The result is null
// when the legs are missing or not mutable.
inline Ref<NSMutableArray> legsOf(const NSDictionary* plan)
{
    return Ref<NSMutableArray>(dynamic_cast<NSMutableArray*>(NavPlanRecord::legs(plan).get()));
}

// A simulated device with an aircraft list; each useAircraft files one more
// aircraft there and makes it the default: cruise speed and fuel flow
// (kilograms per hour) as given, or absent when negative.
class DeviceWithAircraft {
public:
    // The list path and the default aircraft are shared by the whole process, so keep one such
    // object alive at a time.
    DeviceWithAircraft() { Aircraft::setAircraftListPath(NSString::stringWithUTF8String(list().c_str())); }
    ~DeviceWithAircraft()
    {
        // Both settings are cleared in the destructor's body, before the member device_ and its
        // folder go away.
        Aircraft::setDefaultAircraft(nullptr);
        Aircraft::setAircraftListPath(nullptr);
    }
    DeviceWithAircraft(const DeviceWithAircraft&) = delete;
    DeviceWithAircraft& operator=(const DeviceWithAircraft&) = delete;

    void useAircraft(double cruiseSpeedMps, double fuelFlowKgPerHour)
    {
        // Counting up first makes the names "HB-T1", "HB-T2" and so on, so a later aircraft never
        // overwrites the files of an earlier one.
        std::string name = "HB-T" + std::to_string(++count_);
        std::string general = "{\"general\": {\"callsign\": \"" + name + "\"";
        // Zero is written out as a value; a negative number leaves the key out of the profile.
        if (cruiseSpeedMps >= 0)
            general += ", \"standard_cruise_speed_mps\": " + std::to_string(cruiseSpeedMps);
        if (fuelFlowKgPerHour >= 0)
            general += ", \"fuel_flow_at_standard_power_settings\": " + std::to_string(fuelFlowKgPerHour);
        TemporaryDevice::writeFile(list() + "/" + name + "/profileGeneral.json", general + "}}");
        // Kilograms are marked as the selected mass unit and volume as not selected, which makes
        // the fuel flow above a figure in kilograms.
        TemporaryDevice::writeFile(list() + "/" + name + "/profileUnits.json",
                                   R"({"units": {"fuel": {"mass": {"~selected": true, "1_unit": {"kgs": true, "lbs": false}},
                                       "volume": {"~selected": false}}}})");
        // Comes last, once both profile files exist under the name.
        Aircraft::setDefaultAircraft(NSString::stringWithUTF8String(name.c_str()).get());
    }

    const TemporaryDevice& device() const { return device_; }
    TemporaryDevice& device() { return device_; }

private:
    std::string list() const { return device_.root() + "/aircraft"; }

    TemporaryDevice device_;
    int count_ = 0;
};
