// AirspacesLoader: every open airspace database (the airspaces folder's "db"
// files, then its "sql" files, then the user database; only the user
// database when "activeDB" is set), queried together for the airspace area
// cache and for the briefing. Rows are zone records, dictionaries of column
// name to text, each with "zone_source", the index of the database it came
// from: ids are only unique within one database. Every value reaches SQLite
// bound; area queries are cut at ±180° and see zones whose box is split
// there (AirspaceDatabaseSchema).
#pragma once

#include "pelindor/aerodata/MultiDatabaseLoader.h"

class AirspacesCache;
class BaseArray;
class BasePolygon;
class BaseString;

class AirspacesLoader : public MultiDatabaseLoader {
public:
    // The owner is borrowed and may be null; the databases open at once.
    explicit AirspacesLoader(AirspacesCache* owner);
    ~AirspacesLoader() override;

    AirspacesLoader(const AirspacesLoader&) = delete;

    const char* className() const override;

    // Ends the installer's notifications and forgets the owner.
    void detach();

    // The zones whose box overlaps the square drawn around the circle of the
    // radius, with the columns the map draws; a new pool-owned array.
    BaseArray* loadZonesInArea(double longitude, double latitude, double radiusNM);
    // The zones, with every column, whose area meets the polygon; arcs and
    // circles take part along their curve. The condition is SQL text of the
    // program's own (never outside text), such as "zone_class=28", or null.
    // A new pool-owned array.
    BaseArray* zonesIntersectingPolygon(const BasePolygon* polygon, const char* condition);
    // The name of the first zone with that identifier, in database order;
    // null when none has one.
    BaseString* zoneNameForIdentifier(BaseString* identifier);

protected:
    void reloadSources() override;
    void sourcesChanged() override;

private:
    // Appends the rows of the bound statement of every database, each with
    // its "zone_source".
    void queryEachDatabase(const char* sql, const BaseArray* parameters, BaseArray* rows);

    AirspacesCache* owner_;
};
