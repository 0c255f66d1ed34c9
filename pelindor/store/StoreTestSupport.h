// A device's store folders for the tests of the add-on records, managers and
// installer (header only, not part of the library): storage folders in a
// temporary folder, a catalogue that answers from tables, a recorder of
// notifications, and the shared download queue paused and emptied.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pelindor/store/AddonCatalog.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"

// A catalogue answering from what the test put in it; it counts its calls.
class TableCatalog : public AddonCatalog {
public:
    using Item = std::map<std::string, std::string>;

    std::map<std::string, Item> bundles;                      // bundle key -> bundle item
    std::map<std::string, std::vector<Item>> files;           // bundle key -> resources
    std::map<std::string, std::vector<std::string>> holders;  // resource key -> bundle keys, in order
    std::atomic<int> calls {0};

    BaseDictionary* bundleForKey(BaseString* key) override
    {
        ++calls;
        auto found = bundles.find(std::string(key->view()));
        return found == bundles.end() ? nullptr : item(found->second);
    }
    BaseArray* filesForBundle(BaseString* key) override
    {
        ++calls;
        auto found = files.find(std::string(key->view()));
        if (found == files.end())
            return nullptr;
        auto* items = new (0) BaseArray();
        for (const Item& resource : found->second)
            items->addObject(item(resource));
        return items;
    }
    BaseArray* bundlesForResource(BaseString* resourceKey) override
    {
        ++calls;
        auto found = holders.find(std::string(resourceKey->view()));
        if (found == holders.end())
            return nullptr;
        auto* items = new (0) BaseArray();
        for (const std::string& key : found->second)
            items->addObject(item({{"key", key}, {"name", key}}));
        return items;
    }

    static BaseDictionary* item(const Item& members)
    {
        auto* dictionary = new (0) BaseDictionary();
        for (const auto& member : members)
            dictionary->setObjectForCStringKey(baseString(member.second), member.first.c_str());
        return dictionary;
    }
};

// Names (and the "key"/"resource-key"/"path" data) of the notifications
// posted on the base centre, in order.
class NotificationRecorder : public BaseObject {
public:
    explicit NotificationRecorder(const std::vector<const char*>& names)
    {
        for (const char* name : names)
            NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString(name));
    }
    ~NotificationRecorder() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject*) override
    {
        std::string entry(name->view());
        if (auto* dictionary = dynamic_cast<BaseDictionary*>(data))
            for (const char* key : {"key", "resource-key", "path", "PATH_DID_CHANGE_PATH", "_user_alert_message"})
                if (auto* value = dynamic_cast<BaseString*>(dictionary->objectForCStringKey(key)))
                    entry += std::string(" ") + key + "=" + std::string(value->view());
        seen.push_back(entry);
        return nullptr;
    }

    std::vector<std::string> seen;
};

// The storage folders of a device in a temporary folder, the installed
// resources folder among them; the shared catalogue installed; the shared
// download queue paused and empty.
class StoreFolders {
public:
    StoreFolders()
    {
        BaseAutoreleasePool pool;
        StoragePaths::setHomePath(baseString(folder_.path()));
        StoragePaths::setTempPath(baseString(path("tmp")));
        StoragePaths::setMapsPath(baseString(path("maps")));
        StoragePaths::setWaypointsPath(baseString(path("waypoints")));
        StoragePaths::setAirspacesPath(baseString(path("airspaces")));
        StoragePaths::setObstaclesPath(baseString(path("obstacles")));
        StoragePaths::setElevationPath(baseString(path("elevation")));
        StoragePaths::setPackages3DPath(baseString(path("3d")));
        StoragePaths::setVisualApproachDocumentsPath(baseString(path("vac")));
        StoragePaths::setInstrumentApproachDocumentsPath(baseString(path("iac")));
        StoragePaths::setBriefingsPath(baseString(path("briefings")));
        StoragePaths::setInstalledResourcesPath(baseString(path("Installed resources")));
        for (const char* name : {"tmp", "maps", "waypoints", "airspaces", "obstacles", "elevation", "3d", "vac", "iac",
                                 "briefings", "Installed resources"})
            std::filesystem::create_directories(path(name));
        BaseInstalledAddon::setStorageFolder(baseString(path("Installed resources")));
        AddonCatalog::setShared(&catalog);
        BaseCurlDownloadQueue::sharedQueue()->setPaused(true);
        BaseCurlDownloadQueue::sharedQueue()->removeAllItems();
    }
    ~StoreFolders()
    {
        BaseAutoreleasePool pool;
        BaseCurlDownloadQueue::sharedQueue()->removeAllItems();
        AddonCatalog::setShared(nullptr);
        BaseInstalledAddon::setStorageFolder(nullptr);
        for (BaseString* key : {&kStoragePathKeyHome, &kStoragePathKeyTemp, &kStoragePathKeyMaps,
                                &kStoragePathKeyWaypoints, &kStoragePathKeyAirspaces, &kStoragePathKeyObstacles,
                                &kStoragePathKeyElevation, &kStoragePathKeyPackages3D,
                                &kStoragePathKeyVisualApproachDocuments, &kStoragePathKeyInstrumentApproachDocuments,
                                &kStoragePathKeyBriefings, &kStoragePathKeyInstalledResources})
            StoragePaths::Paths::sharedPaths()->removeObjectForKey(key);
    }
    StoreFolders(const StoreFolders&) = delete;
    StoreFolders& operator=(const StoreFolders&) = delete;

    std::string path(const std::string& relative) const { return folder_.path() + "/" + relative; }
    std::string root() const { return folder_.path(); }

    // A file with the content, its folders made.
    std::string write(const std::string& relative, const std::string& content) const
    {
        const std::string file = path(relative);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // An add-on key no other test uses: records live for the whole run.
    static std::string uniqueKey(const std::string& family)
    {
        static std::atomic<int> next {0};
        return family + "t" + std::to_string(::getpid()) + "_" + std::to_string(next++);
    }

    TableCatalog catalog;

private:
    TemporaryFolder folder_ {"pelindor-store"};
};
