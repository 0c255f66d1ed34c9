// The storage-path codec and the resolution of a peer's paths: any text
// decodes and resolves without harm, and a resolved path always lies inside
// one of the data folders.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pelindor/navdocs/StoragePathCodec.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

const std::string& documents()
{
    static const std::string folder = [] {
        BaseAutoreleasePool pool;
        const std::string root = "/tmp/pelindor-storage-path-fuzz/Documents";
        StoragePaths::setMapsPath(new (0) BaseString((root + "/maps").c_str()));
        StoragePaths::setAirspacesPath(new (0) BaseString((root + "/airspaces").c_str()));
        StoragePaths::setWaypointsPath(new (0) BaseString((root + "/waypoints").c_str()));
        StoragePaths::setElevationPath(new (0) BaseString((root + "/elevation").c_str()));
        StoragePaths::setPackages3DPath(new (0) BaseString((root + "/3d").c_str()));
        StoragePaths::setVisualApproachDocumentsPath(new (0) BaseString((root + "/vac").c_str()));
        StoragePaths::setInstrumentApproachDocumentsPath(new (0) BaseString((root + "/iac").c_str()));
        StoragePaths::setRoutesPath(new (0) BaseString((root + "/routes").c_str()));
        StoragePaths::setProfilesPath(new (0) BaseString((root + "/profiles").c_str()));
        StoragePaths::setBriefingsPath(new (0) BaseString((root + "/briefings").c_str()));
        return root;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = documents();
    BaseAutoreleasePool pool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    auto* path = new (0) BaseString(text.c_str());
    (void)StoragePathCodec::decodeStoragePath(path);
    (void)StoragePathCodec::encodeStoragePath(path);
    if (BaseString* resolved = StoragePathCodec::resolvePeerPath(new (0) BaseString(text.c_str()))) {
        const std::string full(resolved->view());
        // A ".." component anywhere would be a way out.
        const bool climbs = (full + "/").find("/../") != std::string::npos;
        if (full.compare(0, root.size() + 1, root + "/") != 0 || climbs || StoragePathCodec::kindOfPath(resolved) < 0)
            std::abort();
    }
    return 0;
}
