// WaypointsLoader: every open waypoint database (the user database, then the
// installed databases of the waypoints folder), queried together for the
// waypoint area cache and for the identifier and area lookups of the route
// document, the briefing and the documents index. Rows are dictionaries of
// column name to text; every value reaches SQLite bound, never as SQL text.
// Where a user row and a built-in row share an identifier, the user row is
// the one answered (WaypointPrecedence).
#pragma once

#include "pelindor/aerodata/MultiDatabaseLoader.h"

class BaseArray;
class BaseDictionary;
class BasePolygon;
class BaseString;
class WaypointsCache;

class WaypointsLoader : public MultiDatabaseLoader {
public:
    // The owner is borrowed and may be null.
    explicit WaypointsLoader(WaypointsCache* owner);
    ~WaypointsLoader() override;

    const char* className() const override;

    // Appends the rows within the radius (strictly) whose type's bit is set
    // in the mask, rewritten (type and weight as integer texts, coordinates
    // with six decimals, "current_distance", "runwayAngle" of aerodromes),
    // nearest first. An area across ±180° is read on both sides.
    void loadWaypointsInArea(double latitude, double longitude, double radiusNM, int mask, BaseArray* rows);
    // Adds "waypoint_elevation_meters" to each row that has an elevation.
    static void addElevationInMeters(BaseArray* rows);
    // The runways of the aerodrome, each a new dictionary whose "data", when
    // it decodes, is replaced by its content. A new pool-owned array.
    BaseArray* runwaysForWaypoint(BaseString* identifier);
    // One row of the identifier (an identifier ending in "-" is a literal
    // prefix), with the given columns or all; null when none.
    BaseDictionary* findWaypointWithIdent(BaseString* identifier, BaseArray* columns);
    BaseDictionary* waypointsWithIdentifier(BaseString* identifier);
    // The rows inside the polygon, with an optional condition of the
    // program's own (never outside text) ANDed to the box query.
    BaseArray* waypointsInsidePolygon(BasePolygon* polygon, const char* condition);

protected:
    void reloadSources() override;
    void sourcesChanged() override;

private:
    // The row a single lookup answers among the rows of all databases.
    static BaseDictionary* preferredRow(BaseArray* rows);

    WaypointsCache* owner_;
};
