#pragma once

#include <string>

#include "tools/map_package/PackagePlan.h"

// Wraps a folder of terrain files (the terrain package tool's output) as an
// elevation (".epk") or 3D (".3pk") package: every file becomes a file item
// whose folder is its place below the terrain folder ("" for the header), so
// that unpacking into the elevation or 3D packages folder puts the header
// straight into it, where the elevation sampler looks.
class TerrainWrapper {
public:
    enum class Kind { Elevation, ThreeD };
    // The plan, or one without files when the folder holds none or cannot be read.
    static PackagePlan wrap(const std::string& terrainFolder, Kind kind, const std::string& name);
};
