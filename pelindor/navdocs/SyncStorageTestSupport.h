// A temporary tree of the ten data folders of the synchronisation, set as
// the storage paths while it lives (header only, for tests).
#pragma once

#include <filesystem>
#include <string>

#include "pelindor/navdocs/StoragePathCodec.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

class SyncStorageTree {
public:
    explicit SyncStorageTree(const std::string& prefix = "pelindor-sync-storage") : root_(prefix) { install(); }

    // Sets the storage paths to this tree's folders (another tree may have
    // set them since).
    void install() const
    {
        BaseAutoreleasePool pool;
        using Setter = void (*)(BaseString*);
        const Setter setters[StoragePathCodec::kKindCount] = {
            StoragePaths::setMapsPath,       StoragePaths::setAirspacesPath,
            StoragePaths::setWaypointsPath,  StoragePaths::setElevationPath,
            StoragePaths::setPackages3DPath, StoragePaths::setVisualApproachDocumentsPath,
            StoragePaths::setInstrumentApproachDocumentsPath, StoragePaths::setRoutesPath,
            StoragePaths::setProfilesPath,   StoragePaths::setBriefingsPath,
        };
        for (int kind = 0; kind < StoragePathCodec::kKindCount; ++kind) {
            std::filesystem::create_directories(folder(kind));
            setters[kind](new (0) BaseString(folder(kind).c_str()));
        }
    }
    std::string folder(int kind) const { return root_.path() + "/Documents/kind" + std::to_string(kind); }
    std::string file(int kind, const std::string& relative) const { return folder(kind) + "/" + relative; }
    const std::string& root() const { return root_.path(); }

private:
    TemporaryFolder root_;
};
