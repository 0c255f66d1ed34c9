#include "app/terrain/ElevationManager.h"

#include <mutex>

#include "pelindor/terrain/ElevationSampler.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

const char* const kElevationFolderName = "Elevation";

}  // namespace

ElevationManager* ElevationManager::sharedManager()
{
    static ElevationManager* const shared = keptForever(new ElevationManager());
    return shared;
}

Ref<NSString> ElevationManager::elevationDirectory()
{
    static std::mutex mutex;
    static Ref<NSString> resolved;
    std::lock_guard<std::mutex> guard(mutex);
    if (resolved)
        return resolved;
    Ref<NSString> name = NSString::stringWithUTF8String(kElevationFolderName);
    Ref<NSString> path;
    if (StoragePathsObjc::migrateFromPersistentToCached(name.get()))
        path = StoragePathsObjc::cachedFolderNamed(name.get());
    if (StoragePathsObjc::noBackupAttributeAvailable() &&
        StoragePathsObjc::migrateFromCachedToPrivatePersistent(name.get()))
        path = StoragePathsObjc::privatePersistentFolderNamed(name.get());
    resolved = path;
    return resolved;
}

ElevationManager::ElevationManager() : ElevationManager(ElevationSampler::sharedSampler()) {}

ElevationManager::ElevationManager(ElevationSampler* sampler) : elevationLock_(new NSLock()), elevationSampler_(BaseObject::retain(sampler))
{
}

ElevationManager::~ElevationManager() { BaseObject::release(elevationSampler_); }

float ElevationManager::getElevationAtLon(double longitude, double lat)
{
    return elevationSampler_->elevationAt(lat, longitude);
}

void ElevationManager::unloadPackages()
{
    std::lock_guard<NSLock> batch(*elevationLock_);
    elevationSampler_->unload();
}

void ElevationManager::reload()
{
    elevationSampler_->reload();
}
