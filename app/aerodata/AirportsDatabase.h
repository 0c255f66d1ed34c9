// AirportsDatabase: the aerodrome questions of the flight log and the
// approach charts: the airfield the aircraft is on, the nearest aerodrome and
// the nearest landing area around it, and aerodromes by identifier,
// remembered once found (for the life of the process).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"

class WaypointDatabases;

class AirportsDatabase : public NSObject {
public:
    // Within this distance (2.5 NM) the aircraft is on an airfield.
    static constexpr double kAirportRange = 4630;

    static AirportsDatabase* sharedDatabase();
    // Asks the given waypoint databases (borrowed).
    explicit AirportsDatabase(WaypointDatabases* owner);

    // The nearest airfield within 2.5 NM, from the owner's nearby search.
    Ref<NSMutableDictionary> findAirportAtCurrentPosition();
    // From the map's nearby list: the nearest aerodrome (type 1) within
    // 2.5 NM, and the nearest airfield at any distance.
    Ref<NSMutableDictionary> findNearestAirportAtCurrentPosition();
    Ref<NSMutableDictionary> findNearestLandingArea();
    // The aerodrome of that identifier, completed (name, elevation, runways).
    Ref<NSMutableDictionary> findAirportWithIdent(const std::string& identifier);

private:
    // The nearest record of the list passing the type test, closer than the
    // range, from the aircraft.
    static Ref<NSMutableDictionary> nearest(const NSArray* records, bool (*typeTest)(int), double range);

    WaypointDatabases* owner_;
    std::mutex cacheLock_;
    std::map<std::string, Ref<NSMutableDictionary>> cachedAirports_;
};
