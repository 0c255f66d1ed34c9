#include "pelindor/aerodata/WaypointDatabaseSchema.h"

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"

#include <set>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

bool singleTextAnswer(SQLWrapper& database, const char* sql, const char* expected)
{
    BaseAutoreleasePool pool;
    BaseObject* answer = nullptr;
    SQLTypedArgument output[] = {SQLTypedArgument::into(&answer)};
    if (!database.query(sql, ":T", output, 1))
        return false;
    auto* text = dynamic_cast<BaseString*>(answer);
    return text && text->view() == expected;
}

// The table names are the program's own constants (SQLite 3.15 has no
// table-valued pragma to bind them to).
std::set<std::string> columnsOf(SQLWrapper& database, const char* table)
{
    BaseAutoreleasePool pool;
    std::set<std::string> columns;
    const std::string sql = std::string("PRAGMA table_info(\"") + table + "\");";
    BaseArray* rows = nullptr;
    if (!database.exec(sql.c_str(), &rows))
        return columns;
    for (uint32_t i = 0; i < rows->count(); ++i) {
        auto* row = static_cast<BaseDictionary*>(rows->objectAtIndex(i));
        if (auto* name = dynamic_cast<BaseString*>(row->objectForCStringKey("name")))
            columns.insert(std::string(name->view()));
    }
    return columns;
}

bool hasColumns(SQLWrapper& database, const char* table, std::initializer_list<const char*> wanted)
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

bool WaypointDatabaseSchema::isWaypointDatabase(SQLWrapper* database)
{
    if (!database || !singleTextAnswer(*database, "PRAGMA integrity_check;", "ok"))
        return false;
    return hasColumns(*database, "waypoints",
                      {"id", "waypoint_id", "waypoint_name", "waypoint_type", "waypoint_latitude",
                       "waypoint_longitude", "geoindex", "custom", "user_tag"}) &&
           hasColumns(*database, "runways", {"id", "waypoint_id", "rw_id", "len_ft", "sfc_ty"}) &&
           hasColumns(*database, "airports_frequencies", {"id", "waypoint_id", "type", "frequency_mhz"});
}
