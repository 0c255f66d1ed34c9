#include "pelindor/aerodata/WaypointDatabaseSchema.h"

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"

#include <sqlcipher/sqlite3.h>

#include <set>
#include <string>

namespace {

bool singleTextAnswer(sqlite3* database, const char* sql, const char* expected)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool matches = sqlite3_step(statement) == SQLITE_ROW &&
                         std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) ?: "") ==
                             expected;
    sqlite3_finalize(statement);
    return matches;
}

// The table names are the program's own constants (SQLite 3.15 has no
// table-valued pragma to bind them to).
std::set<std::string> columnsOf(sqlite3* database, const char* table)
{
    std::set<std::string> columns;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("PRAGMA table_info(\"") + table + "\");";
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return columns;
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    return columns;
}

bool hasColumns(sqlite3* database, const char* table, std::initializer_list<const char*> wanted)
{
    const std::set<std::string> columns = columnsOf(database, table);
    for (const char* column : wanted) {
        if (!columns.count(column))
            return false;
    }
    return true;
}

}  // namespace

const char* WaypointDatabaseSchema::waypointTablesSQL()
{
    return "CREATE TABLE IF NOT EXISTS waypoints (id INTEGER PRIMARY KEY, waypoint_id TEXT, waypoint_name TEXT, "
           "waypoint_type INTEGER, waypoint_latitude REAL, waypoint_longitude REAL, waypoint_elevation REAL, "
           "waypoint_country TEXT, waypoint_state TEXT, waypoint_channel TEXT, waypoint_frequency TEXT, "
           "main_runway_orientation INTEGER DEFAULT 0, weight INTEGER DEFAULT 0, geoindex INTEGER, "
           "custom INTEGER DEFAULT 0, user_tag TEXT, data TEXT);"
           "CREATE INDEX IF NOT EXISTS waypoints_geoindex ON waypoints (geoindex);"
           "CREATE INDEX IF NOT EXISTS waypoints_ident ON waypoints (waypoint_id);"
           "CREATE INDEX IF NOT EXISTS waypoints_country ON waypoints (waypoint_country);"
           "CREATE TABLE IF NOT EXISTS runways (id INTEGER PRIMARY KEY, waypoint_id TEXT, rw_id TEXT, "
           "rw_orientation INTEGER DEFAULT 0, len_ft INTEGER, wid_ft INTEGER, sfc_ty INTEGER, "
           "custom INTEGER DEFAULT 0, user_tag TEXT, data TEXT);"
           "CREATE INDEX IF NOT EXISTS runways_ident ON runways (waypoint_id);"
           "CREATE TABLE IF NOT EXISTS airports_frequencies (id INTEGER PRIMARY KEY, waypoint_id TEXT, type TEXT, "
           "description TEXT, frequency_mhz TEXT, custom INTEGER DEFAULT 0, user_tag TEXT, data TEXT);"
           "CREATE INDEX IF NOT EXISTS frequencies_ident ON airports_frequencies (waypoint_id);";
}

const char* WaypointDatabaseSchema::bakeTableSQL() { return "CREATE TABLE IF NOT EXISTS bake (timestamp INTEGER);"; }

const char* WaypointDatabaseSchema::zonesTableSQL() { return AirspaceDatabaseSchema::zonesTableSQL(); }

const char* WaypointDatabaseSchema::userDatabaseScript()
{
    static const std::string script =
        std::string("BEGIN;") + waypointTablesSQL() + zonesTableSQL() + "COMMIT;";
    return script.c_str();
}

bool WaypointDatabaseSchema::isWaypointDatabase(sqlite3* database)
{
    if (!database || !singleTextAnswer(database, "PRAGMA integrity_check;", "ok"))
        return false;
    return hasColumns(database, "waypoints",
                      {"id", "waypoint_id", "waypoint_name", "waypoint_type", "waypoint_latitude",
                       "waypoint_longitude", "geoindex", "custom", "user_tag"}) &&
           hasColumns(database, "runways", {"id", "waypoint_id", "rw_id", "len_ft", "sfc_ty"}) &&
           hasColumns(database, "airports_frequencies", {"id", "waypoint_id", "type", "frequency_mhz"});
}
