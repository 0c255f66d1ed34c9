// MapPackage, a map, elevation or 3D package unpacked under a root folder:
// the files of main package M go to root/M/"fa_ctx"/"fa_name". With a
// database path it also records, in "InstalledMaps.db", which sub package
// installed which file, so that deleting one sub package keeps the files
// another sub package of the same main package still lists.
//
// Every value goes into its SQL statement as a bound parameter, so any name
// works, an apostrophe included. The main package must be one plain folder
// name, and a path read back from the database is checked the same way as a
// package's own before anything is deleted: nothing outside root/M is
// written or removed. A folder M that the header names (no name override)
// must not be a link.
#pragma once

#include "pelindor/store/PackageUnpacker.h"

class BaseArray;
class BaseString;
class SQLWrapper;

class MapPackage : public PackageUnpacker {
public:
    // The name of the installed-tiles database in its folder.
    static constexpr const char* kDatabaseName = "InstalledMaps.db";

    MapPackage();
    ~MapPackage() override;

    const char* className() const override;

    void setRootFolder(BaseString* folder);
    // Replaces the main package name; the sub package then becomes the
    // header's main name, " - " and its sub name.
    void setPackageName(BaseString* name);
    void setDatabasePath(BaseString* path);
    void setKeepPackageFile(bool keep);

    // The paths of the files the last install wrote, where they lie.
    BaseArray* installedFiles() const { return installedFiles_; }

    // Deletes the files that sub package `sub` of `main` installed and no
    // other sub package of `main` still lists, then the folders that became
    // empty (the root folder stays), and forgets the sub package's rows.
    void deletePackage(BaseString* main, BaseString* sub);

protected:
    BaseString* folderForFile() override;
    [[nodiscard]] bool beginUnpacking() override;
    void endUnpacking() override;
    void didInstallFile(BaseString* relativePath, BaseString* path) override;

private:
    // Opens the database at the path, made with its table when missing.
    [[nodiscard]] bool openDatabase();
    void registerTile(BaseString* tileKey);
    // Removes the file a recorded tile stands for, then its folders up to
    // the root while they are empty; nothing (reported) when the tile does
    // not lie below root/main.
    void removeTile(BaseString* main, BaseString* tileId);

    BaseString* rootFolder_;
    BaseString* databasePath_ = nullptr;
    SQLWrapper* database_ = nullptr;
    BaseArray* installedFiles_;
};
