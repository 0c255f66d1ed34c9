// Feeds arbitrary bytes as a received "pld" aircraft profile to the import:
// whatever the input, nothing may appear outside the list and temporary
// folders it was given, and the list may hold only aircraft folders (plain
// names, the profile files and the picture inside).
//
// Each input gets a fresh folder holding "list" and "temp" and nothing else.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "pelindor/aircraft/AircraftInfo.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/io/BaseBuffer.h"

namespace {

namespace fs = std::filesystem;

fs::path newOuterFolder()
{
    std::string pattern = (fs::temp_directory_path() / "aircraft-import-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        __builtin_trap();
    return fs::path(pattern);
}

// Traps unless the outer folder holds only "list" and "temp", and every entry
// of the list is a folder of profile files.
void checkNothingOutside(const fs::path& outer)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(outer)) {
        const std::string name = entry.path().filename().string();
        if (name != "list" && name != "temp")
            __builtin_trap();
    }
    static const std::set<std::string> profileFiles = {
        AircraftInfo::kGeneralFileName, AircraftInfo::kWBFileName, AircraftInfo::kUnitsFileName,
        AircraftInfo::kATCFileName, AircraftInfo::kImageFileName};
    if (!fs::exists(outer / "list"))
        return;
    for (const fs::directory_entry& aircraft : fs::directory_iterator(outer / "list")) {
        if (!aircraft.is_directory() || aircraft.path().filename().string().starts_with("."))
            __builtin_trap();
        for (const fs::directory_entry& file : fs::directory_iterator(aircraft.path()))
            if (!profileFiles.count(file.path().filename().string()))
                __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {}), true);
    (void)quiet;
    if (size > UINT32_MAX)
        return 0;
    const fs::path outer = newOuterFolder();
    {
        BaseAutoreleasePool pool;
        auto* buffer = new (0) BaseBuffer(data, static_cast<uint32_t>(size));
        (void)AircraftInfo::importFromData(buffer, baseString((outer / "list").string()),
                                           baseString((outer / "temp" / "temp_acft").string()));
    }
    checkNothingOutside(outer);
    std::error_code ignored;
    fs::remove_all(outer, ignored);
    return 0;
}
