// Feeds arbitrary file ids to the plan store's id-to-file rule, as the
// transfer page passes them on: an id names a file directly in the plan
// folder or nothing, and reading or deleting by any id never reaches a file
// outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/aerodata/WaypointDatabases.h"
#include "app/navplan/NavPlanStore.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

struct Scene {
    NavPlanStore* store;
    std::string folder;
    std::string outside;  // a plan file next to the folder, which no id may reach
};

const Scene& scene()
{
    static const Scene shared = [] {
        char name[] = "/tmp/pelindor-plan-id-fuzz-XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        DeviceHome::setPath(name);
        (void)Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        Scene made {keptForever(new NavPlanStore(*keptForever(new WaypointDatabases()))),
                    NavPlanStore::savePath()->text(), {}};
        made.outside = std::filesystem::path(made.folder).parent_path() / "outside.nav";
        return made;
    }();
    std::ofstream(shared.outside) << "outside";
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    BaseAutoreleasePool pool;
    const Scene& s = scene();
    Ref<NSString> id = NSString::stringWithBytes(data, size);
    if (!id)
        return 0;
    if (Ref<NSString> path = NavPlanStore::planPathForID(id.get())) {
        const std::filesystem::path file(path->text());
        if (file.parent_path() != std::filesystem::path(s.folder) || file.extension() != ".nav" ||
            file.filename().string().find('/') != std::string::npos)
            std::abort();
    } else if (s.store->virtualItemForID(id.get())) {
        std::abort();
    }
    (void)s.store->deleteVirtualItemWithID(id.get());
    if (!std::filesystem::exists(s.outside))
        std::abort();
    return 0;
}
