/*
 * Finds the folder that holds map packages and moves packages from the shared folder into it.
 * Resolving the folder may migrate it between storage locations, so the result is kept and worked
 * out again only when the device home changes or no folder was found. The import asks for that
 * folder first and returns the new paths of the files it moved.
 */
#include "app/store/MapStore.h"

#include <mutex>

#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

const char kFolderName[] = "MapPackages";

std::string resolvePackagesFolder()
{
    Ref<NSString> name = NSString::stringWithUTF8String(kFolderName);
    Ref<NSString> folder;
    // The order matters: packages brought to the cached location here can be taken on to the
    // private persistent one by the next step, whose folder then replaces this one.
    if (StoragePathsObjc::migrateFromPersistentToCached(name.get()))
        folder = StoragePathsObjc::cachedFolderNamed(name.get());
    if (StoragePathsObjc::noBackupAttributeAvailable()
        && StoragePathsObjc::migrateFromCachedToPrivatePersistent(name.get()))
        folder = StoragePathsObjc::privatePersistentFolderNamed(name.get());
    // Neither migration reported success, so the cached folder is used.
    if (!folder)
        folder = StoragePathsObjc::cachedFolderNamed(name.get());
    return folder ? folder->text() : std::string();
}

}  // namespace

std::string MapStore::cachedMapsPackagesPath()
{
    static std::mutex lock;
    static std::string* home = new std::string();
    static std::string* resolved = new std::string();
    // The lock also covers the migration, so two threads cannot move the folder at once, and the
    // returned copy is made before it is released.
    std::lock_guard guard(lock);
    if (resolved->empty() || *home != DeviceHome::path()) {
        *home = DeviceHome::path();
        *resolved = resolvePackagesFolder();
    }
    return *resolved;
}

std::vector<std::string> MapStore::importMapsFromITunesFolder()
{
    std::vector<std::string> moved;
    const std::string folder = cachedMapsPackagesPath();
    Ref<NSString> shared = StoragePathsObjc::persistentFilesPath();
    Ref<NSArray> files = shared ? StoragePathsObjc::filesAtPath(shared.get(), NSString::stringWithUTF8String("hpk").get())
                                : nullptr;
    // An empty folder text would turn the destination into a bare file name, so nothing is moved
    // without a resolved folder.
    if (folder.empty() || !files)
        return moved;
    NSFileManager* manager = NSFileManager::defaultManager();
    for (std::size_t i = 0; i < files->count(); ++i) {
        const auto* file = dynamic_cast<const NSString*>(files->objectAtIndex(i).get());
        if (!file)
            continue;
        Ref<NSString> destination = NSString::stringWithUTF8String(folder.c_str())
                                        ->stringByAppendingPathComponent(file->lastPathComponent().get());
        // A package of the same name gives way to the one from the shared folder.
        if (manager->fileExistsAtPath(destination.get()))
            (void)manager->removeItemAtPath(destination.get(), nullptr);
        Ref<NSError> error;
        // A failed move is logged and the loop goes on, so the result lists only files that
        // arrived.
        if (manager->moveItemAtPath(file, destination.get(), &error))
            moved.push_back(destination->text());
        else
            NSLog("Unable to import item %@ (%@)", file->lastPathComponent(), error);
    }
    return moved;
}
