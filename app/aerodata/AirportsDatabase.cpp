#include "app/aerodata/AirportsDatabase.h"

#include <chrono>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableArray.h"

namespace {

constexpr double kNoDistance = 10000000;
constexpr double kAirportRangeNM = 2.5;

bool isAerodrome(int type) { return type == WaypointTypeAerodrome; }

} // namespace

AirportsDatabase* AirportsDatabase::sharedDatabase()
{
    // Never destroyed: the flight log asks from its own threads until exit.
    static AirportsDatabase* const shared = [] {
        auto* database = new AirportsDatabase(WaypointDatabases::sharedDatabases());
        database->retain();
        return database;
    }();
    return shared;
}

AirportsDatabase::AirportsDatabase(WaypointDatabases* owner) : owner_(owner) {}

Ref<NSMutableDictionary> AirportsDatabase::nearest(const NSArray* records, bool (*typeTest)(int), double range)
{
    double latitude = 0, longitude = 0, accuracy = 0;
    AircraftPosition::getLatitude(latitude, longitude, accuracy);
    Ref<NSMutableDictionary> best;
    double bestDistance = kNoDistance;
    for (std::size_t i = 0; records && i < records->count(); ++i) {
        auto* record = dynamic_cast<NSMutableDictionary*>(records->objectAtIndex(i).get());
        if (!record || !typeTest(static_cast<int>(WaypointRecord::integer(record, "waypoint_type"))))
            continue;
        const double distance =
            GeoUtilities::distanceBetween(latitude, longitude, WaypointRecord::number(record, "waypoint_latitude"),
                                          WaypointRecord::number(record, "waypoint_longitude"));
        if (distance < range && distance < bestDistance) {
            bestDistance = distance;
            best = Ref<NSMutableDictionary>(record);
        }
    }
    return best;
}

Ref<NSMutableDictionary> AirportsDatabase::findAirportAtCurrentPosition()
{
    const auto start = std::chrono::steady_clock::now();
    double latitude = 0, longitude = 0, accuracy = 0;
    AircraftPosition::getLatitude(latitude, longitude, accuracy);
    Ref<NSMutableArray> around = NSMutableArray::arrayWithCapacity(500);
    owner_->addNearbyWaypoints(around.get(), longitude, latitude, kAirportRangeNM);
    Ref<NSMutableDictionary> found = nearest(around.get(), isAirfieldType, kAirportRange);
    NSLog("Find airport at current position %.2f",
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return found;
}

Ref<NSMutableDictionary> AirportsDatabase::findNearestAirportAtCurrentPosition()
{
    return nearest(MovingMapWaypoints::shared()->cachedNearbyWaypoints().get(), isAerodrome, kAirportRange);
}

Ref<NSMutableDictionary> AirportsDatabase::findNearestLandingArea()
{
    return nearest(MovingMapWaypoints::shared()->cachedNearbyWaypoints().get(), isAirfieldType, kNoDistance);
}

Ref<NSMutableDictionary> AirportsDatabase::findAirportWithIdent(const std::string& identifier)
{
    {
        std::lock_guard<std::mutex> guard(cacheLock_);
        auto cached = cachedAirports_.find(identifier);
        if (cached != cachedAirports_.end())
            return cached->second;
    }
    // Completed: its callers show the aerodrome's name and elevation, which
    // the summary columns lack.
    Ref<NSMutableDictionary> airport = owner_->findAirportWithIdent(identifier, true);
    if (airport) {
        std::lock_guard<std::mutex> guard(cacheLock_);
        cachedAirports_.emplace(WaypointRecord::text(airport.get(), "waypoint_id"), airport);
    }
    return airport;
}
