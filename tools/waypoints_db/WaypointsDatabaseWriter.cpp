#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

std::string masked(const nlohmann::json& object)
{
    const std::string json = object.dump();
    BaseAutoreleasePool pool;
    Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(json.data(), json.size()).get());
    return std::string(base64Encode(blob->bytes(), blob->length())->view());
}

Database create(const std::string& path, std::string& error)
{
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    const int result = sqlite3_open(path.c_str(), &raw);
    Database database(raw, sqlite3_close);
    if (result != SQLITE_OK) {
        error = "cannot create " + path;
        database.reset();
    }
    return database;
}

bool run(sqlite3* database, const std::string& sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : "SQL failed";
    sqlite3_free(message);
    return false;
}

Statement prepare(sqlite3* database, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(database, sql, -1, &raw, nullptr);
    return Statement(raw, sqlite3_finalize);
}

void text(sqlite3_stmt* statement, int index, const std::string& value)
{
    sqlite3_bind_text(statement, index, value.c_str(), -1, SQLITE_TRANSIENT);
}

bool stepAndReset(sqlite3* database, sqlite3_stmt* statement, std::string& error)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done)
        error = sqlite3_errmsg(database);
    sqlite3_reset(statement);
    return done;
}

int mainRunwayOrientation(const ToolWaypoint& waypoint)
{
    int best = 0, orientation = 0;
    for (const ToolRunway& runway : waypoint.runways) {
        if (runway.lengthFeet > best && runway.orientation >= 1) {
            best = runway.lengthFeet;
            orientation = runway.orientation;
        }
    }
    return orientation;
}

} // namespace

bool WaypointsDatabaseWriter::writeBuiltIn(const std::string& path, const std::vector<ToolWaypoint>& waypoints,
                                           long long bake, std::string& error)
{
    Database database = create(path, error);
    if (!database || !run(database.get(), std::string("BEGIN;") + WaypointDatabaseSchema::waypointTablesSQL() +
                                              WaypointDatabaseSchema::bakeTableSQL(),
                          error))
        return false;
    Statement point = prepare(database.get(),
                              "INSERT INTO waypoints (waypoint_id, waypoint_name, waypoint_type, waypoint_latitude, "
                              "waypoint_longitude, waypoint_elevation, waypoint_country, waypoint_state, "
                              "waypoint_channel, waypoint_frequency, main_runway_orientation, weight, geoindex, custom, "
                              "data) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,?)");
    Statement runway = prepare(database.get(), "INSERT INTO runways (waypoint_id, rw_id, rw_orientation, len_ft, "
                                               "wid_ft, sfc_ty, custom, data) VALUES (?,?,?,?,?,?,0,?)");
    Statement frequency = prepare(database.get(), "INSERT INTO airports_frequencies (waypoint_id, type, description, "
                                                  "frequency_mhz, custom, data) VALUES (?,?,?,?,0,?)");
    for (const ToolWaypoint& w : waypoints) {
        text(point.get(), 1, w.identifier);
        text(point.get(), 2, w.name);
        sqlite3_bind_int(point.get(), 3, w.type);
        sqlite3_bind_double(point.get(), 4, w.latitude);
        sqlite3_bind_double(point.get(), 5, w.longitude);
        sqlite3_bind_double(point.get(), 6, std::round(w.elevationFeet));
        text(point.get(), 7, w.country);
        text(point.get(), 8, w.state);
        text(point.get(), 9, w.channel);
        text(point.get(), 10, w.frequency);
        sqlite3_bind_int(point.get(), 11, mainRunwayOrientation(w));
        sqlite3_bind_int(point.get(), 12, w.weight);
        sqlite3_bind_int(point.get(), 13, geoIndexForPosition(w.latitude, w.longitude));
        if (isNavaidType(w.type))
            text(point.get(), 14, masked({{"waypoint_channel", w.channel}, {"waypoint_frequency", w.frequency}}));
        else
            sqlite3_bind_null(point.get(), 14);
        if (!stepAndReset(database.get(), point.get(), error))
            return false;
        for (const ToolRunway& r : w.runways) {
            text(runway.get(), 1, w.identifier);
            text(runway.get(), 2, r.designator);
            sqlite3_bind_int(runway.get(), 3, r.orientation);
            sqlite3_bind_int(runway.get(), 4, r.lengthFeet);
            sqlite3_bind_int(runway.get(), 5, r.widthFeet);
            sqlite3_bind_int(runway.get(), 6, r.surface);
            text(runway.get(), 7,
                 masked({{"rw_id", r.designator}, {"rw_orientation", r.orientation}, {"len_ft", r.lengthFeet},
                         {"wid_ft", r.widthFeet}, {"sfc_ty", r.surface}, {"waypoint_id", w.identifier}}));
            if (!stepAndReset(database.get(), runway.get(), error))
                return false;
        }
        for (const ToolFrequency& f : w.frequencies) {
            text(frequency.get(), 1, w.identifier);
            text(frequency.get(), 2, f.type);
            text(frequency.get(), 3, f.description);
            text(frequency.get(), 4, f.megahertz);
            text(frequency.get(), 5,
                 masked({{"type", f.type}, {"description", f.description}, {"frequency_mhz", f.megahertz},
                         {"waypoint_id", w.identifier}}));
            if (!stepAndReset(database.get(), frequency.get(), error))
                return false;
        }
    }
    return run(database.get(), "INSERT INTO bake (timestamp) VALUES (" + std::to_string(bake) + "); COMMIT;", error);
}

bool WaypointsDatabaseWriter::writeUserTemplate(const std::string& path, std::string& error)
{
    Database database = create(path, error);
    return database && run(database.get(), WaypointDatabaseSchema::userDatabaseScript(), error);
}
