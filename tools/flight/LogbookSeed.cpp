#include "tools/flight/LogbookSeed.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

using V = FlightLogValues;

// Days of the month, departure hour (UTC), block minutes, landings.
struct SeedFlight {
    int monthsBack;
    int day, hour, blockMinutes, landings;
};

constexpr SeedFlight kFlights[] = {
    {0, 2, 9, 72, 1},   {0, 5, 14, 45, 3},  {0, 9, 8, 125, 1},  {0, 12, 16, 38, 6},
    {1, 3, 10, 64, 1},  {1, 11, 7, 95, 2},  {1, 20, 13, 50, 1}, {1, 27, 23, 65, 1},
    {12, 4, 9, 80, 1},  {13, 15, 11, 55, 4}, {16, 8, 15, 110, 1}, {20, 22, 10, 70, 2},
};

Ref<NSMutableDictionary> flightRecord(const SeedFlight& flight, const CivilTime& now, bool synthetic, int index)
{
    CivilTime day;
    day.year = now.year;
    day.month = now.month - flight.monthsBack;
    while (day.month < 1)
        day.month += 12, --day.year;
    day.day = flight.day;
    day.hour = flight.hour;
    const double blockOff = day.secondsSince1970(0);
    const char* const real[] = {"LFMN", "LFMD", "LFKJ", "LFTZ"};
    const char* const invented[] = {"XVAL", "XBRU", "XMON", "XSER"};
    const char* const* places = synthetic ? invented : real;

    Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(10);
    V::putDouble(times.get(), "blockOffDate", blockOff);
    V::putDouble(times.get(), "takeOffDate", blockOff + 420);
    V::putDouble(times.get(), "landingDate", blockOff + flight.blockMinutes * 60 - 300);
    V::putDouble(times.get(), "blockOnDate", blockOff + flight.blockMinutes * 60);
    V::putInteger(times.get(), "landingCount", flight.landings);
    V::put(times.get(), "departure", nsString(places[index % 4]));
    V::put(times.get(), "arrival", nsString(places[flight.landings > 1 ? index % 4 : (index + 1) % 4]));
    V::put(times.get(), "crew", nsString(index % 3 ? "" : "A. Instructor"));
    V::put(times.get(), "remarks", nsString("Synthetic — not for navigation"));
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(2);
    V::put(record.get(), "aircraft_callsign", nsString(index % 2 ? "F-GABC" : "F-HXYZ"));
    V::put(record.get(), "times", times);
    return record;
}

}  // namespace

int LogbookSeed::flightCount()
{
    return static_cast<int>(std::size(kFlights));
}

bool LogbookSeed::write(const std::string& path, double now, bool synthetic)
{
    // The logbook lives in a device's documents folder: a scratch device here.
    char scratch[] = "/tmp/flight-logbook-XXXXXX";
    if (!::mkdtemp(scratch))
        return false;
    DeviceHome::setPath(scratch);
    bool stored = true;
    {
        auto logbook = makeRef<LogsController>();
        logbook->initializeDB();
        const CivilTime today = CivilTime::at(now, 0);
        int index = 0;
        for (const SeedFlight& flight : kFlights)
            stored = stored && logbook->updateRecord(flightRecord(flight, today, synthetic, index++).get());
        if (stored) {
            std::error_code error;
            std::filesystem::remove(path, error);
            std::filesystem::copy_file(logbook->dbPath()->text(), path, error);
            stored = !error;
        }
    }
    DeviceHome::setPath("");
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return stored;
}
