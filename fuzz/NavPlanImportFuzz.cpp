// Feeds arbitrary bytes to the plan store's import as a ".nav", GPX or
// online-account (".uuid") document, as the transfer page and the start-up
// import hand them over: the import either says one of its four reasons and
// writes nothing, or writes exactly one plan that the list then reads back and
// whose GPX text imports again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/aerodata/WaypointDatabases.h"
#include "app/navplan/NavPlanStore.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

NavPlanStore& store()
{
    static NavPlanStore* const shared = [] {
        char name[] = "/tmp/pelindor-plan-fuzz-XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        DeviceHome::setPath(name);
        // Unreadable documents are reported; the fuzzer's output stays readable.
        (void)Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        // Databases that were never loaded: no point is near a database waypoint.
        return keptForever(new NavPlanStore(*keptForever(new WaypointDatabases())));
    }();
    return *shared;
}

// No folder holds no plan.
std::size_t planCount(const std::string& folder)
{
    std::size_t count = 0;
    std::error_code absent;
    for (const auto& entry : std::filesystem::directory_iterator(folder, absent))
        count += entry.path().extension() == ".nav";
    return count;
}

bool isReason(const NSString* log)
{
    const std::string said = log ? log->text() : std::string();
    for (const char* key : {"kInvalidFileType", "kInvalidFileFormat", "kGpxWrongFormat", "kUnableSaveFile"})
        if (said == localizedNSString(nsString(key).get())->text())
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    static const char* const names[] = {"plan.nav", "route.gpx", "ABC.uuid", "track.GPX"};
    const char* itemName = names[data[0] % 4];
    // The store first: it moves the device home into the fuzzer's own folder.
    NavPlanStore& plans = store();
    const std::string folder = NavPlanStore::savePath()->text();
    std::filesystem::remove_all(folder);
    Ref<NSData> item = NSData::dataWithBytes(data + 1, size - 1);

    Ref<NSString> log;
    if (!plans.importItem(item.get(), nsString(itemName).get(), &log)) {
        if (!isReason(log.get()) || planCount(folder) != 0)
            std::abort();
        return 0;
    }
    if (planCount(folder) != 1)
        std::abort();
    Ref<NSArray> files = plans.availableVirtualFiles();
    const auto* file = files->count() == 1 ? dynamic_cast<const NSDictionary*>(files->objectAtIndex(0).get()) : nullptr;
    const auto* id = file ? dynamic_cast<const NSString*>(file->objectForKey(nsString("file_id").get()).get()) : nullptr;
    Ref<NSMutableDictionary> plan = id ? NavPlanStore::readPlan(NavPlanStore::planPathForID(id).get()) : nullptr;
    Ref<NSObject> saveName = plan ? plan->objectForKey(nsString("saveName").get()) : nullptr;
    if (!saveName || !plans.navPlanWithSaveName(dynamic_cast<const NSString*>(saveName.get())))
        std::abort();
    // Whatever texts the plan holds, its GPX text reads again.
    Ref<NSData> gpx = plans.virtualItemForID(id);
    if (!gpx || !plans.importItem(gpx.get(), nsString("again.gpx").get(), nullptr))
        std::abort();
    return 0;
}
