// Waypoint type codes, their classes, and the small helpers that go with a
// waypoint record: the one-degree cell of a position, the two sort functions
// of record lists and the decoder of the masked "data" column.
#pragma once

class BaseObject;
class BaseString;

enum WaypointType : int {
    WaypointTypeNone = 0,
    WaypointTypeAerodrome = 1,
    WaypointTypeReportingPoint = 2,
    WaypointTypeUser = 3,
    WaypointTypeHeliport = 4,
    WaypointTypeSeaplaneBase = 5,
    WaypointTypeMicrolight = 6,
    WaypointTypeGliderField = 7,
    WaypointTypeSignificantPoint = 8,
    WaypointTypeDME = 10,
    WaypointTypeNDB = 11,
    WaypointTypeVOR = 12,
    WaypointTypeNDBDME = 13,
    WaypointTypeVORDME = 14,
    WaypointTypeTACAN = 15,
    WaypointTypeVORTAC = 16,
    WaypointTypeHoldingLeft = 20,
    WaypointTypeHoldingRight = 21,
    WaypointTypeObstacle = 22,
    WaypointTypeMountain = 30,
    WaypointTypeLocality = 31,
};

// Codes below this one appear in the area list and the nearby search.
constexpr int kWaypointAreaListTypeLimit = 29;

// The class tests take the code as unsigned: a negative code is in no class.
bool isAirfieldType(int code);
bool isNavaidType(int code);
bool isAirfieldOrPlaceType(int code);
// Aerodromes, microlight and glider fields: the types that have runways.
bool isRunwayAirfieldType(int code);

// floor(latitude) * 360 + floor(longitude) + 32580; latitude 90 falls in the
// last row (89) and longitude 180 in the first column (-180).
int geoIndexForPosition(double latitude, double longitude);

// Sort functions of record dictionaries (the context is not used): the
// ordinal comparison of "waypoint_id", and the numeric comparison of
// "current_distance", nearest first.
int compareRecordsByIdentifier(void* context, BaseObject* a, BaseObject* b);
int compareRecordsByCurrentDistance(void* context, BaseObject* a, BaseObject* b);

// Base64, unmasked, then JSON: the object owned by the current pool, or null
// when any step fails.
BaseObject* decodeWaypointDataBlob(const BaseString* text);
