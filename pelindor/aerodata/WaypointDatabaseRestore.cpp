#include "pelindor/aerodata/WaypointDatabaseRestore.h"

#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadOnly = 0x1;
constexpr int32_t kReadWriteCreate = 0x6;

// The open database at the path, or null.
BaseRef<SQLWrapper> open(const std::string& path, int32_t flags)
{
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database = adoptRef(
        new SQLWrapper(BaseString::stringWithCString(path.c_str()), flags | SQLWrapper::kOpenAtConstruction, nullptr));
    if (!database->handle())
        return nullptr;
    return database;
}

bool hasZones(SQLWrapper& database, const char* schema)
{
    BaseAutoreleasePool pool;
    const std::string sql = std::string("SELECT 1 FROM ") + schema + ".sqlite_master WHERE type='table' AND name='zones'";
    int32_t found = 0;
    SQLTypedArgument output[] = {SQLTypedArgument::into(&found)};
    return database.query(sql.c_str(), ":I", output, 1) && found == 1;
}

// The staged copy takes the zones the user database has now.
bool keepCurrentZones(SQLWrapper& staged, const std::string& userDatabasePath)
{
    BaseAutoreleasePool pool;
    SQLTypedArgument path[] = {SQLTypedArgument::cString(userDatabasePath.c_str())};
    if (!staged.query("ATTACH DATABASE ? AS current", "T", path, 1))
        return false;
    bool kept = true;
    if (hasZones(staged, "current")) {
        if (!hasZones(staged, "main"))
            kept = staged.exec("CREATE TABLE main.zones AS SELECT * FROM current.zones WHERE 0;", nullptr);
        // A failed script rolls its own transaction back.
        kept = kept && staged.exec("BEGIN; DELETE FROM main.zones; INSERT INTO main.zones SELECT * FROM current.zones; "
                                   "COMMIT;",
                                   nullptr);
    }
    (void)staged.exec("DETACH DATABASE current;", nullptr);  // the staged copy goes away next
    return kept;
}

} // namespace

bool WaypointDatabaseRestore::isWaypointDatabaseFile(const std::string& path)
{
    BaseRef<SQLWrapper> database = open(path, kReadOnly);
    return database && WaypointDatabaseSchema::isWaypointDatabase(database.get());
}

std::string WaypointDatabaseRestore::restore(const std::string& backupPath, const std::string& userDatabasePath)
{
    if (!isWaypointDatabaseFile(backupPath))
        return "the backup is not a waypoint database";
    // The backup is staged in memory, given the current zones, then copied
    // over the user database: the backup file itself is never changed.
    BaseRef<SQLWrapper> backup = open(backupPath, kReadOnly);
    BaseRef<SQLWrapper> staged = open(":memory:", kReadWriteCreate);
    if (!backup || !staged || !backup->copyInto(staged.get()))
        return "the backup cannot be read";
    if (!keepCurrentZones(*staged, userDatabasePath))
        return "the user airspaces cannot be kept";
    BaseRef<SQLWrapper> user = open(userDatabasePath, kReadWriteCreate);
    if (!user || !staged->copyInto(user.get()))
        return "the user database cannot be written";
    return {};
}
