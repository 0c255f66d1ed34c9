// Importing an arbitrary airspace file (the input) into an airspace
// database with one of the grammars. Whatever it holds, the import writes
// nothing when it fails, and every zone it writes has an outline that reads
// back and a finite box and limits.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

template <class Parser>
int importAirspaceFile(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/pelindor-airspace-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    static SQLWrapper* database = [] {
        auto* wrapper = new SQLWrapper(BaseString::stringWithCString((folder + "/zones.db").c_str()),
                                       0x6 | SQLWrapper::kOpenAtConstruction,
                                       AirspaceDatabaseSchema::airspaceDatabaseScript());
        // Nothing here needs to survive a crash of the machine.
        if (!wrapper->exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr))
            std::abort();
        return wrapper;
    }();
    BaseAutoreleasePool pool;
    const std::string path = folder + "/import.aspc";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Parser parser;
    const bool imported = parser.parseFile(path, database, "fuzz");
    BaseArray* rows = nullptr;
    if (!database->exec("SELECT * FROM zones", &rows))
        std::abort();
    if (!imported && rows->count() != 0)
        std::abort();
    for (BaseArray::ConstIterator it(rows); it; it.next()) {
        auto* row = static_cast<BaseDictionary*>(it.object());
        if (!ZoneDrawingRecords::fromOutlineText(row->stringForCStringKey("zone_polygon", nullptr)))
            std::abort();
        for (const char* column : {"zone_min_lon", "zone_min_lat", "zone_max_lon", "zone_max_lat"}) {
            BaseString* value = row->stringForCStringKey(column, nullptr);
            if (!value || !std::isfinite(std::strtod(value->cString(), nullptr)))
                std::abort();
        }
        if (row->intForCStringKey("zone_min_alt", -1) < 0 || row->intForCStringKey("zone_max_alt", -1) < 0)
            std::abort();
    }
    if (!database->exec("DELETE FROM zones", nullptr))
        std::abort();
    return 0;
}
