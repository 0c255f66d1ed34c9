// Feeds arbitrary bytes to the route document as a ".nav" plan, a ".gpx" file
// or the ".wind" companion of a small plan (the first byte chooses); the
// route must keep one wind per waypoint and save what it loaded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pelindor/flights/Route.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

constexpr char kPlan[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>waypoint_name</key><string>P</string><key>Legs</key><array>
<dict><key>waypoint_id</key><string>LSZB</string><key>waypoint_type</key><integer>1</integer>
<key>waypoint_latitude</key><real>46.9</real><key>waypoint_longitude</key><real>7.5</real></dict>
<dict><key>waypoint_id</key><string>LSZG</string><key>waypoint_type</key><integer>1</integer>
<key>waypoint_latitude</key><real>47.18</real><key>waypoint_longitude</key><real>7.41</real></dict>
</array></dict></plist>
)";

void writeFile(const std::string& path, const void* bytes, size_t size)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    static BaseUserDefaults* const store = new BaseUserDefaults(0);
    const std::string folder = "/tmp/pelindor-route-fuzz-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const char* kinds[] = {"route.nav", "route.gpx", "route.wind"};
    const int kind = data[0] % 3;
    std::string routeFile = folder + "/" + (kind == 1 ? "route.gpx" : "route.nav");
    if (kind == 2)
        writeFile(routeFile, kPlan, sizeof kPlan - 1);
    writeFile(folder + "/" + kinds[kind], data + 1, size - 1);
    {
        BaseAutoreleasePool pool;
        Route* route = new Route(store);
        route->setPath(BaseString::stringWithCString(routeFile.c_str()));
        const bool loaded = route->load();
        if (route->legWinds()->count() != route->waypointCount())
            std::abort();
        if (loaded && kind == 2 && route->waypointCount() != 2)
            std::abort();
        if (loaded && !route->setUserDefinedCruiseSpeed(BaseString::stringWithCString("50"), true))
            std::abort();
        BaseObject::release(route);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
