// WaypointDatabaseSchema: the tables of the waypoint databases, as the
// built-in database and the user database template are created, and the
// check that a file is a waypoint database at all.
#pragma once

class SQLWrapper;

class WaypointDatabaseSchema {
public:
    // "waypoints", "runways" and "airports_frequencies" with their indexes.
    static const char* waypointTablesSQL();
    // The built-in database's "bake" table (its timestamp dates the file).
    static const char* bakeTableSQL();
    // The user database's "zones" table of user airspaces.
    static const char* zonesTableSQL();
    // A whole script for a new user database: the waypoint tables and zones,
    // empty, inside one transaction.
    static const char* userDatabaseScript();
    // Whether the open connection passes SQLite's integrity check and holds
    // the three waypoint tables with the columns the readers need.
    static bool isWaypointDatabase(SQLWrapper* database);
};
