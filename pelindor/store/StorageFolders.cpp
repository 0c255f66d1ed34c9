/*
 * Decides whether a path may be deleted by resolving both it and the storage folders, then
 * comparing them component by component. removeInside asks isInside first and deletes only on a
 * yes; a refusal and a failed removal end in the same report and the same false.
 */
#include "pelindor/store/StorageFolders.h"

#include <filesystem>
#include <system_error>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace fs = std::filesystem;

namespace {

bool isBelow(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    // Something must be left after the folder's components: below "/d/maps", "/d/maps/a" passes
    // and "/d/maps" itself does not. "/d/maps2/a" already failed in the loop, since whole
    // components are compared.
    return p != path.end() && !p->empty();
}

} // namespace

bool StorageFolders::isInside(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::error_code error;
    // Links in the existing part are followed and ".." is resolved, so "/d/maps/../x" is judged as
    // "/d/x". A path that does not exist yet can be judged too.
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    BaseAutoreleasePool pool;
    BaseString* (*const folders[])() = {
        StoragePaths::mapsPath,       StoragePaths::airspacesPath,
        StoragePaths::waypointsPath,  StoragePaths::obstaclesPath,
        StoragePaths::elevationPath,  StoragePaths::packages3DPath,
        StoragePaths::routesPath,     StoragePaths::profilesPath,
        StoragePaths::visualApproachDocumentsPath, StoragePaths::instrumentApproachDocumentsPath,
        StoragePaths::installedResourcesPath,      StoragePaths::briefingsPath,
        StoragePaths::flightPlansPath};
    for (auto folder : folders) {
        BaseString* text = folder();
        // An unset folder must be skipped: an empty path has no components, so isBelow would
        // accept any absolute path as below it.
        if (!text || text->length() == 0)
            continue;
        const fs::path root = fs::weakly_canonical(std::string(text->view()), error);
        if (!error && isBelow(resolved, root))
            return true;
    }
    return false;
}

bool StorageFolders::removeInside(const std::string& path)
{
    std::error_code error;
    if (isInside(path)) {
        // The path is removed as given, not as resolved, so when its last component is a link, the
        // link goes and its target stays.
        fs::remove_all(path, error);
        if (!error)
            return true;
    }
    Diagnostics::reportFormat(Diagnostics::Level::info, "pelindor.store", "Warning, unable to delete file at path %s",
                              path.c_str());
    return false;
}
