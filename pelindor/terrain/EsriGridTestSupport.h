// The level 8 grid of a test package written as an ESRI ASCII grid, so that
// outside readers of rasters (GDAL) read the same heights (header only).
#pragma once

#include <cmath>
#include <fstream>
#include <string>

#include "terrain_engine/space/TileGrid.h"
#include "tools/terrain_package/PackageWriter.h"

struct EsriGrid {
    // The south-west node, the node spacing (degrees) and the node counts.
    double west = 0, south = 0, step = 0;
    int columns = 0, rows = 0;

    double north() const { return south + (rows - 1) * step; }
    double longitudeOf(int column) const { return west + column * step; }
    double latitudeOf(int row) const { return south + row * step; }

    // The nodes of the whole level 8 tiles over the area (17 a tile side,
    // edges shared), node-centred cells, north row first, heights from the
    // package's surface; false when the file cannot be written.
    static bool write(const PackageSpec& layout, const double area[4], const std::string& path, EsriGrid* grid)
    {
        const double edge = TileEdge(8);
        const double firstColumn = std::floor((area[0] + 180.0) / edge), firstRow = std::floor((area[1] + 90.0) / edge);
        grid->west = firstColumn * edge - 180.0;
        grid->south = firstRow * edge - 90.0;
        grid->columns = static_cast<int>(std::ceil((area[2] + 180.0) / edge) - firstColumn) * 16 + 1;
        grid->rows = static_cast<int>(std::ceil((area[3] + 90.0) / edge) - firstRow) * 16 + 1;
        grid->step = edge / 16;
        std::ofstream out(path);
        out.precision(17);
        out << "ncols " << grid->columns << "\nnrows " << grid->rows << "\nxllcenter " << grid->west
            << "\nyllcenter " << grid->south << "\ncellsize " << grid->step << "\n";
        out.precision(9);
        for (int j = grid->rows - 1; j >= 0; --j) {
            for (int i = 0; i < grid->columns; ++i)
                out << static_cast<float>(layout.surface(grid->longitudeOf(i), grid->latitudeOf(j)))
                    << (i + 1 < grid->columns ? " " : "\n");
        }
        return static_cast<bool>(out.flush());
    }
};
