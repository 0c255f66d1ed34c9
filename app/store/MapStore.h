// MapStore: what the rest of the application needs of the map store: the
// folder of the installed map packages, and the import of the packages the
// user put into the file-sharing folder.
#pragma once

#include <string>
#include <vector>

class MapStore {
public:
    // The "MapPackages" folder, resolved once per device home: an older one
    // of the documents area moves to the caches area, and where the device
    // can keep files out of its backup, on to the private documents, which
    // are then the folder. Empty when no folder can be made.
    static std::string cachedMapsPackagesPath();
    // Moves every ".hpk" file of the file-sharing folder into that folder
    // (replacing one of the same name); the paths of the packages moved.
    static std::vector<std::string> importMapsFromITunesFolder();
};
