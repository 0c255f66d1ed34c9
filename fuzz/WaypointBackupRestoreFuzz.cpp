// Restoring an arbitrary file as a backup of the user waypoint database: the
// input is the file. Whatever it holds, the restore either refuses it and
// leaves the user database as it was, or leaves a waypoint database.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pelindor/aerodata/WaypointDatabaseRestore.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

std::string folder()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/pelindor-restore-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string backup = folder() + "/Backup.sql", user = folder() + "/UserDatabase.sql";
    std::ofstream(backup, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    std::remove(user.c_str());
    {
        BaseAutoreleasePool pool;
        BaseRef<SQLWrapper> database = adoptRef(new SQLWrapper(BaseString::stringWithCString(user.c_str()),
                                                               0x6 | SQLWrapper::kOpenAtConstruction, nullptr));
        if (!database->exec(WaypointDatabaseSchema::userDatabaseScript(), nullptr))
            std::abort();
    }

    const std::string failure = WaypointDatabaseRestore::restore(backup, user);
    // Refused or restored, the user database is a waypoint database.
    if (!WaypointDatabaseRestore::isWaypointDatabaseFile(user))
        std::abort();
    static_cast<void>(failure);
    return 0;
}
