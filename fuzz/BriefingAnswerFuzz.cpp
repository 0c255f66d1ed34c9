// Feeds arbitrary bytes, read as JSON, to the NOTAM store as a briefing's
// answer, then deletes the briefing again: whatever the answer holds, storing
// and deleting it never crash, and every NOTAM stored lies on the earth.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <string>

#include "pelindor/briefing/NotamsDatabase.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"

namespace {

NotamsDatabase* store = nullptr;
// The store's folder, removed when the run ends.
std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
    folder = (std::filesystem::temp_directory_path() / "notams-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    BaseAutoreleasePool pool;
    store = new NotamsDatabase();
    if (!store->open(BaseString::stringWithCString(folder.c_str())))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    BaseAutoreleasePool pool;
    BaseString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto* answer = dynamic_cast<BaseDictionary*>(parseJson(&text));
    if (!answer)
        return 0;
    BaseString* id = BaseString::stringWithCString("fuzz.plbr");
    (void)store->storeBriefing(id, answer);
    BaseArray* rows = store->getNotamsAround(0, 0, 1e9, false);
    for (uint32_t i = 0; i < rows->count(); ++i) {
        auto* row = dynamic_cast<BaseDictionary*>(rows->objectAtIndex(i));
        const double latitude = row ? row->doubleForCStringKey("latitude", 999) : 999;
        if (!(latitude >= -90 && latitude <= 90))
            std::abort();
    }
    store->deleteBriefing(id);
    return 0;
}
