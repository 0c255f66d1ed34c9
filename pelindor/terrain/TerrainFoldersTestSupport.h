// The elevation and 3D packages folders of a temporary device's private
// folder, set as the storage layout's for the life of the owner, with the
// packages a test installs in them (header only).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"
#include "terrain_engine/space/TileGrid.h"
#include "tools/terrain_package/PackageWriter.h"
#include "tools/terrain_package/Surfaces.h"

class TerrainFoldersTestSupport {
public:
    TerrainFoldersTestSupport()
    {
        std::filesystem::create_directories(elevationFolder());
        std::filesystem::create_directories(packages3DFolder());
        BaseRef<BaseString> elevation = adoptRef(new BaseString(elevationFolder().c_str()));
        BaseRef<BaseString> packages3D = adoptRef(new BaseString(packages3DFolder().c_str()));
        StoragePaths::setElevationPath(elevation);
        StoragePaths::setPackages3DPath(packages3D);
    }
    ~TerrainFoldersTestSupport()
    {
        StoragePaths::setElevationPath(nullptr);
        StoragePaths::setPackages3DPath(nullptr);
    }
    TerrainFoldersTestSupport(const TerrainFoldersTestSupport&) = delete;
    TerrainFoldersTestSupport& operator=(const TerrainFoldersTestSupport&) = delete;

    std::string privateFolder() const { return home_.path() + "/Library/Private Documents"; }
    std::string elevationFolder() const { return privateFolder() + "/Elevation"; }
    std::string packages3DFolder() const { return privateFolder() + "/3D packages"; }

    // Writes the package into the 3D packages folder when it is a 3D one,
    // else into the elevation folder; gives its header's path.
    std::string install(const PackageSpec& layout) const
    {
        std::string header = WritePackage(layout.threeD ? packages3DFolder() : elevationFolder(), layout);
        if (header.empty())
            throw std::runtime_error("cannot write the package " + layout.shortName);
        return header;
    }

    // Removes the package's header and tiles (every file named after it).
    void remove(const PackageSpec& layout) const
    {
        const std::string folder = layout.threeD ? packages3DFolder() : elevationFolder();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == layout.shortName + ".zr3" || name.rfind(layout.shortName + "_", 0) == 0)
                std::filesystem::remove(entry.path());
        }
    }

    // A package of level 8 tiles over the area, in the float encoding (heights
    // within a millimetre of the surface at the grid samples).
    static PackageSpec elevationPackage(const std::string& name, const double area[4], Surface surface)
    {
        PackageSpec layout;
        layout.shortName = name;
        layout.west = area[0];
        layout.south = area[1];
        layout.east = area[2];
        layout.north = area[3];
        layout.levels = {{8, TileStorage::Loose, kFloatEncoding}};
        layout.surface = std::move(surface);
        return layout;
    }

    static constexpr int kFloatEncoding = 5;

    // Bilinear interpolation on a cell of sides hx and hy misses a smooth
    // surface by at most hx^2 / 8 max|f_xx| + hy^2 / 8 max|f_yy|. For a
    // Gaussian bump of height H and width s both second derivatives peak at
    // H / s^2 (its centre); summing over the bumps bounds a sum of them. Level
    // 8 tiles are 11.25 / 2^8 degrees a side with 17 samples, so
    // h = TileEdge(8) / 16 on both axes. The float encoding adds a millimetre.
    static double interpolationTolerance(const std::vector<Bump>& bumps)
    {
        const double h = TileEdge(8) / 16;
        double curvature = 0;
        for (const Bump& bump : bumps)
            curvature += bump.height / (bump.sigma * bump.sigma);
        return 2 * h * h / 8 * curvature + 1e-3;
    }

private:
    TemporaryFolder home_ {"pelindor-terrain"};
};
