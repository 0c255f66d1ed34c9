// StorageFolders: deletes that paths from outside (a package header, a
// record file the transfer page can reach) name act only strictly inside
// one of the system's storage folders, after the path is resolved.
#pragma once

#include <string>

class StorageFolders {
public:
    // The path, resolved ("." and ".." and links of its existing part), lies
    // strictly below one of the storage folders of StoragePaths.
    static bool isInside(const std::string& path);
    // Removes the path recursively when it is inside; otherwise, or when the
    // removal fails, prints "Warning, unable to delete file at path %s\n"
    // and answers false. A path already missing is not an error.
    static bool removeInside(const std::string& path);
};
