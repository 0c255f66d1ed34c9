// The SQLite form of a package's index (a ".pidx" side file, an index carried
// in the package, or the one a reader builds by scanning): one row per stored
// file with its path, offset and size. Readers and writers of packages share
// its schema, its insert and how a file item's path is formed.
#pragma once

#include <cstdint>

class BaseDictionary;
class BaseString;
class SQLWrapper;

class PackageIndexDatabase {
public:
    static constexpr const char* kSchema =
        "CREATE TABLE files (fileid INTEGER PRIMARY KEY, filepath TEXT, fo_pk INTEGER, fa_size INTEGER);\n"
        "CREATE INDEX files_path ON files(filepath);\n";
    // Adds one row, the path as a bound value.
    [[nodiscard]] static bool addEntry(SQLWrapper* database, const char* path, int64_t offset, int64_t size);
    // The path of a stored file from its item's attributes: "fa_ctx", one "/"
    // (none after a context ending in "/"), "fa_name". Pool-owned; null
    // without a text name.
    static BaseString* storedPath(BaseDictionary* attributes);
};
