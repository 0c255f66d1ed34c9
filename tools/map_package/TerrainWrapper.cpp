/*
 * Gathers the files below a folder into a plan, with header texts chosen by kind. The header is
 * filled before the folder is read, so a failure still returns a named plan, and callers recognise
 * it by the empty file list.
 */
#include "tools/map_package/TerrainWrapper.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

PackagePlan TerrainWrapper::wrap(const std::string& terrainFolder, Kind kind, const std::string& name)
{
    PackagePlan plan;
    const bool elevation = kind == Kind::Elevation;
    plan.fileName = name + (elevation ? ".epk" : ".3pk");
    // The installer unpacks into the folder named by its own last component,
    // whatever "main_package" says; the import of shared files checks these names.
    plan.header = {
        {"main_package", std::string(elevation ? "Elevation" : "3D packages")},
        {"sub_package", name},
        {"package_unique_id", std::string(elevation ? "ch.quorvik.dem_free." : "ch.quorvik.3d.") + name},
        {"human_readable_name", name + (elevation ? " elevation" : " 3D terrain")},
    };
    // With an error code the directory walk reports a missing folder here instead of throwing.
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(terrainFolder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            found.push_back(it->path());
    }
    if (error)
        return plan;
    // Directory order is unspecified; sorting makes equal folders give equal plans.
    std::sort(found.begin(), found.end());
    for (const fs::path& file : found) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that does not open empties the list, so a partly filled plan is not returned.
        if (!in.good() && !in.eof()) {
            plan.files.clear();
            return plan;
        }
        // For "tiles/a.zrz" below the folder, the context is "tiles" without a leading slash.
        const fs::path relative = file.lexically_relative(terrainFolder);
        plan.files.push_back({relative.parent_path().string(), relative.filename().string(), std::move(bytes)});
    }
    return plan;
}
