// Feeds arbitrary bytes as a package file to the map and chart package
// installers, then deletes the sub package the map install recorded: whatever
// the input, nothing may appear outside the folders they were given.
//
// Each input gets a fresh folder "work" inside a fresh folder of its own: the
// package "p.hpk", the database "installed.db" and the target folder of the
// installer that ran ("maps" or "charts", the one removed before the other
// runs) lie in it, and nothing else may lie in either folder afterwards.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "pelindor/store/ChartPackage.h"
#include "pelindor/store/MapPackage.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one input.
fs::path newOuterFolder()
{
    std::string pattern = (fs::temp_directory_path() / "package-unpack-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        __builtin_trap();
    return fs::path(pattern);
}

void writePackage(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Traps unless the outer folder holds only the work folder, and the work
// folder only the package, the database (and its journal) and the one
// target folder named.
void checkNothingOutside(const fs::path& outer, const fs::path& work, const std::string& target)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(outer))
        if (entry.path() != work)
            __builtin_trap();
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        if (name != "p.hpk" && name != "installed.db" && name != "installed.db-journal" && name != target)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The refused items are reported on every other input.
    static const bool quiet = (Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {}), true);
    (void)quiet;
    const fs::path outer = newOuterFolder();
    const fs::path work = outer / "work";
    fs::create_directory(work);
    BaseAutoreleasePool pool;

    writePackage(work / "p.hpk", data, size);
    BaseRef<MapPackage> map = adoptRef(new MapPackage());
    map->setRootFolder(baseString((work / "maps").string()));
    map->setDatabasePath(baseString((work / "installed.db").string()));
    map->install(baseString((work / "p.hpk").string()));
    if (map->mainPackage() && map->subPackage())
        map->deletePackage(map->mainPackage(), map->subPackage());
    checkNothingOutside(outer, work, "maps");
    std::error_code ignored;
    fs::remove_all(work / "maps", ignored);

    writePackage(work / "p.hpk", data, size);
    BaseRef<ChartPackage> charts = adoptRef(new ChartPackage());
    charts->setDestinationFolder(baseString((work / "charts").string()));
    charts->install(baseString((work / "p.hpk").string()));

    checkNothingOutside(outer, work, "charts");
    fs::remove_all(outer, ignored);
    return 0;
}
