/*
 * Passes package paths on to AddonsInstaller, where the flag picks 3D (true) or elevation (false).
 */
#include "app/store/InstallMaps.h"

#include "app/store/AddonsInstaller.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"

BaseDictionary* InstallMaps::getMetaInformationForPackageAtPath(BaseString* path)
{
    // No pool is opened here: the pool-owned result has to reach the caller.
    return AddonsInstaller::readPackageMeta(path);
}

bool InstallMaps::install3DAtPath(BaseString* path)
{
    BaseAutoreleasePool pool;
    return AddonsInstaller::installTerrainPackage(path, true, new (0) BaseArray());
}

bool InstallMaps::installDEMAtPath(BaseString* path)
{
    BaseAutoreleasePool pool;
    return AddonsInstaller::installTerrainPackage(path, false, new (0) BaseArray());
}
