/*
 * Installs a package's files under a root folder and keeps one row per installed file in an SQLite
 * table, which deletion later works from. beginUnpacking checks the main package's name and opens
 * a transaction, didInstallFile adds a row to it, and endUnpacking commits, so they must run in
 * that order. deletePackage drops a sub package's rows first and then removes the files that no
 * remaining row lists. Without a database path files still install, but nothing is recorded and
 * deletePackage does nothing.
 */
#include "pelindor/store/MapPackage.h"

#include "pelindor/store/PackagePath.h"
#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

constexpr int32_t kReadWriteCreate = 0x6;

// No column but id is unique, so installing a package twice records its tiles twice. Deletion
// copes: one DELETE takes both rows, and the second removeTile finds the file gone and reports
// nothing.
constexpr const char* kCreationSQL =
    "BEGIN;"
    "CREATE TABLE registeredtiles (id INTEGER PRIMARY KEY, package_id TEXT, subpackage_id TEXT, tile_id TEXT);"
    "COMMIT;";

}  // namespace

MapPackage::MapPackage() : rootFolder_(new BaseString()), installedFiles_(new BaseArray()) {}

MapPackage::~MapPackage()
{
    release(rootFolder_);
    release(databasePath_);
    release(database_);
    release(installedFiles_);
}

const char* MapPackage::className() const { return "MapPackage"; }

void MapPackage::setRootFolder(BaseString* folder) { setRetained(rootFolder_, folder); }

void MapPackage::setPackageName(BaseString* name) { setNameOverride(name); }

void MapPackage::setDatabasePath(BaseString* path) { setRetained(databasePath_, path); }

void MapPackage::setKeepPackageFile(bool keep) { setKeepsPackageFile(keep); }

bool MapPackage::openDatabase()
{
    if (!databasePath_)
        return false;
    // The wrapper is made once and kept, so a path set after the first call no longer changes
    // which database is used.
    if (!database_)
        database_ = new SQLWrapper(databasePath_, kReadWriteCreate, kCreationSQL);
    if (database_->open())
        return true;
    Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Installed-tiles database %s cannot be opened",
                              databasePath_->cString());
    return false;
}

BaseString* MapPackage::folderForFile()
{
    return BaseString::stringWithFormat("%s/%s", rootFolder_->cString(), mainPackage()->cString());
}

bool MapPackage::beginUnpacking()
{
    // The main package is a folder of its own under the root.
    if (!BaseFile::isPlainName(mainPackage())) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Main package \"%s\" is no folder name; nothing installed", mainPackage()->cString());
        return false;
    }
    // A folder the package names itself: a link in its place leads elsewhere.
    if (!nameOverride() && !PackagePath::isFreeOfLinks(rootFolder_, mainPackage())) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "The folder of main package \"%s\" is a link or a file; nothing installed",
                                  mainPackage()->cString());
        return false;
    }
    installedFiles_->removeAllObjects();
    // If BEGIN fails, each INSERT commits by itself and the tiles are still recorded, so this only
    // warns and unpacking goes on.
    if (databasePath_ && openDatabase() && !database_->exec("BEGIN TRANSACTION;", nullptr))
        Diagnostics::report(Diagnostics::Level::warning, kArea, "Installed tiles are recorded one by one");
    return true;
}

void MapPackage::endUnpacking()
{
    if (database_ && database_->handle() && !database_->exec("COMMIT;", nullptr))
        Diagnostics::report(Diagnostics::Level::error, kArea, "Installed tiles cannot be recorded");
}

void MapPackage::didInstallFile(BaseString* relativePath, BaseString* path)
{
    if (database_ && database_->handle())
        registerTile(BaseString::stringWithFormat("%s/%s", mainPackage()->cString(), relativePath->cString()));
    installedFiles_->addObject(path);
}

void MapPackage::registerTile(BaseString* tileKey)
{
    // The stored tile is a slash, the main package and the relative path, such as "/M/1/t.png".
    // removeTile relies on the leading slash when it appends the tile to the root folder.
    SQLTypedArgument arguments[] = {SQLTypedArgument::objectValue(mainPackage()),
                                    SQLTypedArgument::objectValue(subPackage()),
                                    SQLTypedArgument::objectValue(BaseString::stringWithFormat("/%s", tileKey->cString()))};
    if (!database_->query("INSERT INTO registeredtiles (package_id,subpackage_id,tile_id) VALUES (?,?,?);", "TTT",
                          arguments, 3))
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Installed tile %s cannot be recorded",
                                  tileKey->cString());
}

void MapPackage::deletePackage(BaseString* main, BaseString* sub)
{
    BaseAutoreleasePool pool;
    if (!main || !sub)
        return;
    if (nameOverride()) {
        // With the override "Free maps", header names "M" and "S" become sub package "M - S" of
        // "Free maps". sub is built first because main is overwritten next.
        sub = BaseString::stringWithFormat("%s - %s", main->cString(), sub->cString());
        main = nameOverride();
    }
    if (!openDatabase())
        return;
    auto* tiles = new (0) BaseArray();
    // The first two entries are bound to the question marks and the third receives the rows; the
    // DELETE below passes a count of 2 to use the bound ones alone.
    SQLTypedArgument selection[] = {SQLTypedArgument::objectValue(main), SQLTypedArgument::objectValue(sub),
                                    SQLTypedArgument::objectValue(tiles)};
    if (!database_->query("SELECT tile_id FROM registeredtiles WHERE package_id=? AND subpackage_id=?;",
                          "TT:[[t]*]", selection, 3) ||
        tiles->count() == 0)
        return;
    // The rows go before the look-ups, so a row found there belongs to another sub package. If the
    // DELETE fails, no file is touched.
    if (!database_->query("DELETE FROM registeredtiles WHERE package_id=? AND subpackage_id=?;", "TT", selection,
                          2))
        return;
    (void)database_->exec("BEGIN;", nullptr);
    for (BaseObject* row : BaseArray::ConstIterator(tiles)) {
        BaseObject* tile = static_cast<BaseArray*>(row)->objectAtIndex(0);
        // Guards the cast below: a row whose tile_id is NULL holds no string.
        if (!hasClassName(tile, "BaseString")) {
            Diagnostics::report(Diagnostics::Level::error, kArea, "A recorded tile has no path; nothing deleted");
            continue;
        }
        auto* tileId = static_cast<BaseString*>(tile);
        auto* others = new (0) BaseArray();
        SQLTypedArgument lookup[] = {SQLTypedArgument::objectValue(main), SQLTypedArgument::objectValue(tileId),
                                     SQLTypedArgument::objectValue(others)};
        // A failed look-up keeps the file: another sub package may need it.
        if (database_->query("SELECT id FROM registeredtiles WHERE package_id=? AND tile_id=? LIMIT 1;",
                             "TT:[[L]*]", lookup, 3) &&
            others->count() == 0)
            removeTile(main, tileId);
    }
    (void)database_->exec("END;", nullptr);
}

void MapPackage::removeTile(BaseString* main, BaseString* tileId)
{
    // "/" + main + "/" + the file's normal path below the main package.
    BaseString* prefix = BaseString::stringWithFormat("/%s/", main->cString());
    // For main "M", the tile "/M/../../victim" passes the prefix test, so the path after its first
    // slash must be normal as well.
    if (!BaseFile::isPlainName(main) || !tileId->hasPrefixString(prefix) ||
        !PackagePath::isNormalRelativePath(tileId->substring(1, static_cast<int>(tileId->length())))) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea,
                                  "Recorded tile \"%s\" lies outside its package's folder; not deleted",
                                  tileId->cString());
        return;
    }
    BaseString* path = BaseString::stringWithFormat("%s%s", rootFolder_->cString(), tileId->cString());
    // A file that is already gone is no error, and its folders are still tidied.
    if (!BaseFile::removeItemAtPath(path, 0) && BaseFile::existsAtPath(path)) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "Tile %s cannot be deleted", path->cString());
        return;
    }
    // The folders between the root and the file, deepest first, while they
    // are empty: the root folder itself stays.
    for (uint32_t depth = static_cast<uint32_t>(tileId->componentsSeparatedByString("/")->count()) - 2; depth > 0;
         --depth) {
        // The tile "/M/1/t.png" splits into four parts, the first one empty, so depth starts at 4
        // - 2 = 2: root/M/1 and root/M are tried. The prefix check ensures at least three parts,
        // so the subtraction cannot wrap.
        path = path->stringByDeletingLastPathComponent();
        if (!BaseFile::removeItemAtPath(path, 0))
            break;
    }
}
