#include "pelindor/aerodata/WaypointDatabaseRestore.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>

#include "pelindor/aerodata/WaypointDatabaseSchema.h"

namespace {

using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Connection open(const std::string& path, int flags)
{
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection connection(raw, sqlite3_close);
    if (result != SQLITE_OK)
        connection.reset();
    return connection;
}

// Copies every page of `from` into `to` in one step.
bool copyPages(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return false;
    const int stepped = sqlite3_backup_step(backup, -1);
    return sqlite3_backup_finish(backup) == SQLITE_OK && stepped == SQLITE_DONE;
}

bool hasZones(sqlite3* database, const char* schema)
{
    sqlite3_stmt* statement = nullptr;
    const std::string sql = std::string("SELECT 1 FROM ") + schema + ".sqlite_master WHERE type='table' AND name='zones'";
    bool found = false;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
        found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

// The staged copy takes the zones the user database has now.
bool keepCurrentZones(sqlite3* staged, const std::string& userDatabasePath)
{
    sqlite3_stmt* attach = nullptr;
    if (sqlite3_prepare_v2(staged, "ATTACH DATABASE ? AS current", -1, &attach, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(attach, 1, userDatabasePath.c_str(), -1, SQLITE_TRANSIENT);
    const bool attached = sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    if (!attached)
        return false;
    bool kept = true;
    if (hasZones(staged, "current")) {
        if (!hasZones(staged, "main"))
            kept = sqlite3_exec(staged, "CREATE TABLE main.zones AS SELECT * FROM current.zones WHERE 0;", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
        kept = kept && sqlite3_exec(staged,
                                    "BEGIN; DELETE FROM main.zones; INSERT INTO main.zones SELECT * FROM current.zones; "
                                    "COMMIT;",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!kept)
            sqlite3_exec(staged, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(staged, "DETACH DATABASE current;", nullptr, nullptr, nullptr);
    return kept;
}

} // namespace

bool WaypointDatabaseRestore::isWaypointDatabaseFile(const std::string& path)
{
    Connection database = open(path, SQLITE_OPEN_READONLY);
    return database && WaypointDatabaseSchema::isWaypointDatabase(database.get());
}

std::string WaypointDatabaseRestore::restore(const std::string& backupPath, const std::string& userDatabasePath)
{
    if (!isWaypointDatabaseFile(backupPath))
        return "the backup is not a waypoint database";
    // The backup is staged in memory, given the current zones, then copied
    // over the user database: the backup file itself is never changed.
    Connection backup = open(backupPath, SQLITE_OPEN_READONLY);
    Connection staged = open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!backup || !staged || !copyPages(backup.get(), staged.get()))
        return "the backup cannot be read";
    if (!keepCurrentZones(staged.get(), userDatabasePath))
        return "the user airspaces cannot be kept";
    Connection user = open(userDatabasePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!user || !copyPages(staged.get(), user.get()))
        return "the user database cannot be written";
    return {};
}
