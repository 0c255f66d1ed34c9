// Importing an arbitrary tab-separated table into an empty user waypoint
// database: whatever the text holds, the file goes in whole or not at all, and
// no waypoint is stored without a finite position in range.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/aerodata/WaypointTableFile.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

SQLWrapperObjC* database()
{
    static SQLWrapperObjC* const shared = [] {
        char pattern[] = "/tmp/pelindor-table-fuzz-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
            std::abort();
        Ref<SQLWrapperObjC> made =
            SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(std::string(folder) + "/User.sql"));
        // A scratch file: nothing is waited for on disk.
        if (!made || !made->executeQuery(nsString("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;").get(), nullptr) ||
            !made->executeQuery(nsString(WaypointDatabaseSchema::userDatabaseScript()).get(), nullptr))
            std::abort();
        made->retain();
        // Skipped lines are reported; the fuzzer's output stays readable.
        Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        return made.get();
    }();
    return shared;
}

long long count(const char* sql)
{
    Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(1);
    if (!database()->executeQuery(nsString(sql).get(), rows.get(), NSMutableArray::arrayWithCapacity(0).get()) ||
        rows->count() != 1)
        std::abort();
    auto* row = static_cast<NSDictionary*>(rows->objectAtIndex(0).get());
    Ref<NSObject> value = row->objectForKey(nsString("n").get());
    auto* text = dynamic_cast<NSString*>(value.get());
    return text ? std::atoll(text->text().c_str()) : 0;
}

long long allRows()
{
    return count("SELECT (SELECT count(*) FROM waypoints) + (SELECT count(*) FROM runways) + "
                 "(SELECT count(*) FROM airports_frequencies) AS n;");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    BaseAutoreleasePool basePool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const WaypointTableFile::ImportOutcome outcome = WaypointTableFile::importText(database(), text, "fuzz'tag");
    const long long stored = allRows();
    if (outcome.imported != outcome.message.empty())
        std::abort();
    // All or nothing.
    if (stored != (outcome.imported ? outcome.rowsWritten : 0))
        std::abort();
    if (count("SELECT count(*) AS n FROM waypoints WHERE NOT (abs(waypoint_longitude) <= 180 AND "
              "abs(waypoint_latitude) <= 90) OR typeof(waypoint_longitude) != 'real' OR "
              "typeof(waypoint_latitude) != 'real' OR user_tag != 'fuzz''tag';") != 0)
        std::abort();
    if (!database()->executeQuery(nsString("DELETE FROM waypoints; DELETE FROM runways; DELETE FROM airports_frequencies;").get(),
                                  nullptr))
        std::abort();
    return 0;
}
