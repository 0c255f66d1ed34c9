#include "tools/waypoints_db/WaypointsDatabaseWriter.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadWriteCreate = 0x6;

std::string masked(const nlohmann::json& object)
{
    const std::string json = object.dump();
    BaseAutoreleasePool pool;
    Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(json.data(), json.size()).get());
    return std::string(base64Encode(blob->bytes(), blob->length())->view());
}

// A new empty database in place of the file, its statements kept prepared;
// null with why in `error`.
BaseRef<SQLWrapper> create(const std::string& path, std::string& error)
{
    std::remove(path.c_str());
    BaseRef<SQLWrapper> database =
        adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()),
                                kReadWriteCreate | SQLWrapper::kOpenAtConstruction | SQLWrapper::kStatementCache, nullptr));
    if (database->handle())
        return database;
    error = "cannot create " + path;
    return nullptr;
}

bool run(SQLWrapper& database, const std::string& sql, const std::string& what, std::string& error)
{
    if (database.exec(sql.c_str(), nullptr))
        return true;
    error = "cannot " + what;
    return false;
}

// Runs one bound statement; false with what failed in `error`.
template <std::size_t N>
bool insert(SQLWrapper& database, const char* sql, const char* format, const SQLTypedArgument (&values)[N],
            const std::string& what, std::string& error)
{
    if (database.query(sql, format, values, N))
        return true;
    error = "cannot insert " + what;
    return false;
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
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database = create(path, error);
    if (!database || !run(*database,
                          std::string("BEGIN;") + WaypointDatabaseSchema::waypointTablesSQL() +
                              WaypointDatabaseSchema::bakeTableSQL(),
                          "create the tables", error))
        return false;
    for (const ToolWaypoint& w : waypoints) {
        BaseAutoreleasePool waypointPool;
        // Only navaids keep their details in "data".
        BaseString* details =
            isNavaidType(w.type)
                ? BaseString::stringWithCString(
                      masked({{"waypoint_channel", w.channel}, {"waypoint_frequency", w.frequency}}).c_str())
                : nullptr;
        const SQLTypedArgument point[] = {
            SQLTypedArgument::cString(w.identifier.c_str()), SQLTypedArgument::cString(w.name.c_str()),
            SQLTypedArgument::int64(w.type), SQLTypedArgument::real(w.latitude), SQLTypedArgument::real(w.longitude),
            SQLTypedArgument::real(std::round(w.elevationFeet)), SQLTypedArgument::cString(w.country.c_str()),
            SQLTypedArgument::cString(w.state.c_str()), SQLTypedArgument::cString(w.channel.c_str()),
            SQLTypedArgument::cString(w.frequency.c_str()), SQLTypedArgument::int64(mainRunwayOrientation(w)),
            SQLTypedArgument::int64(w.weight), SQLTypedArgument::int64(geoIndexForPosition(w.latitude, w.longitude)),
            SQLTypedArgument::objectValue(details)};
        if (!insert(*database,
                    "INSERT INTO waypoints (waypoint_id, waypoint_name, waypoint_type, waypoint_latitude, "
                    "waypoint_longitude, waypoint_elevation, waypoint_country, waypoint_state, waypoint_channel, "
                    "waypoint_frequency, main_runway_orientation, weight, geoindex, custom, data) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,?)",
                    "TTLFFFTTTTLLLt", point, "the waypoint " + w.identifier, error))
            return false;
        for (const ToolRunway& r : w.runways) {
            const std::string runwayDetails =
                masked({{"rw_id", r.designator}, {"rw_orientation", r.orientation}, {"len_ft", r.lengthFeet},
                        {"wid_ft", r.widthFeet}, {"sfc_ty", r.surface}, {"waypoint_id", w.identifier}});
            const SQLTypedArgument runway[] = {
                SQLTypedArgument::cString(w.identifier.c_str()), SQLTypedArgument::cString(r.designator.c_str()),
                SQLTypedArgument::int64(r.orientation),         SQLTypedArgument::int64(r.lengthFeet),
                SQLTypedArgument::int64(r.widthFeet),           SQLTypedArgument::int64(r.surface),
                SQLTypedArgument::cString(runwayDetails.c_str())};
            if (!insert(*database,
                        "INSERT INTO runways (waypoint_id, rw_id, rw_orientation, len_ft, wid_ft, sfc_ty, custom, "
                        "data) VALUES (?,?,?,?,?,?,0,?)",
                        "TTLLLLT", runway, "a runway of " + w.identifier, error))
                return false;
        }
        for (const ToolFrequency& f : w.frequencies) {
            const std::string frequencyDetails =
                masked({{"type", f.type}, {"description", f.description}, {"frequency_mhz", f.megahertz},
                        {"waypoint_id", w.identifier}});
            const SQLTypedArgument frequency[] = {
                SQLTypedArgument::cString(w.identifier.c_str()), SQLTypedArgument::cString(f.type.c_str()),
                SQLTypedArgument::cString(f.description.c_str()), SQLTypedArgument::cString(f.megahertz.c_str()),
                SQLTypedArgument::cString(frequencyDetails.c_str())};
            if (!insert(*database,
                        "INSERT INTO airports_frequencies (waypoint_id, type, description, frequency_mhz, custom, "
                        "data) VALUES (?,?,?,?,0,?)",
                        "TTTTT", frequency, "a frequency of " + w.identifier, error))
                return false;
        }
    }
    return run(*database, "INSERT INTO bake (timestamp) VALUES (" + std::to_string(bake) + "); COMMIT;",
               "date the database", error);
}

bool WaypointsDatabaseWriter::writeUserTemplate(const std::string& path, std::string& error)
{
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database = create(path, error);
    return database && run(*database, WaypointDatabaseSchema::userDatabaseScript(), "create the tables", error);
}
