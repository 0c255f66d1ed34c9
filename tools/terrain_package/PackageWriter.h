#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/terrain_package/MeshEncoder.h"
#include "tools/terrain_package/Surfaces.h"

// Writers of terrain packages: space headers, block containers and whole
// synthetic elevation packages over an analytic surface.

struct LayerSpec {
    int32_t firstWord = 0;  // a layer whose first word is not 0 is skipped by readers
    std::array<int32_t, 16> flags{};
    std::array<int8_t, 16> sourceLevel{};
    std::array<int8_t, 16> textureSizeExponent{};
    std::array<float, 16> meshParameter{};
    std::array<double, 16> texelSize{};
    std::array<int32_t, 4> overall{};
    std::vector<std::array<int32_t, 4>> rects;  // x0, x1, y0, y1 in deepest-level tiles
};

struct HeaderSpec {
    uint32_t version = 0;
    std::string shortName = "SYN";
    std::string firstText = "Synthetic terrain";
    std::string secondText;
    std::array<uint8_t, 16> directoryFlags{};
    std::array<uint8_t, 16> allLevelsFlags{};
    std::array<uint8_t, 16> levelFlags{};
    std::array<uint8_t, 16> tileFlags{};
    std::vector<LayerSpec> layers;
    size_t minimumSize = 6044;
};

// The header bytes, integrity word last.
std::vector<uint8_t> WriteSpaceHeader(const HeaderSpec& layout);
// A block container of named entries (sorted on writing); W is the name width.
std::vector<uint8_t> WriteContainer(std::vector<std::pair<std::string, std::vector<uint8_t>>> entries,
                                    int nameWidth = 32);

enum class TileStorage { Loose, TileContainer, LevelContainer, AllLevelsContainer };

struct LevelPlan {
    int level;
    TileStorage storage = TileStorage::Loose;
    int encoding = -1;  // -1 = every encoding in turn, tile by tile
};

struct PackageSpec {
    std::string shortName = "SYN";
    double west = 7.0;
    double south = 46.0;
    double east = 7.1;
    double north = 46.1;
    int gridSize = 17;  // samples on a tile's side, edges included
    int directoryLevel = -1;  // tiles at and below this level lie in their ancestor's folder
    std::vector<LevelPlan> levels;
    Surface surface;
    // A 3D package: each tile also holds up normals and a lattice mesh over its
    // grid (every meshStride-th sample, of the kind meshKind), with a
    // checkerboard texture of textureSize texels a side covering it.
    bool threeD = false;
    int meshStride = 2;
    MeshKind meshKind = MeshKind::GridReferenced;
    int textureSize = 16;
};

// The area must keep inside latitudes -56.25 to 56.25, where no columns merge.
// Writes the header "<shortName>.zr3" and the tiles into folder; gives the
// header's path, or an empty text when a file could not be written.
std::string WritePackage(const std::string& folder, const PackageSpec& layout);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The name of a tile, row before column.
std::string PackageTileName(int level, int x, int y);
