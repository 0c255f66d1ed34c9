// Feeds arbitrary bytes to the mesh tile reader, with the elevation grid of the
// same block: whatever the block, the mesh ends built with every index naming
// one of its vertices, or empty; height queries and frame switches of it never
// crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/mesh/MeshTile.h"
#include "terrain_engine/mesh/TileMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int level = 9, x = 8616, y = 6226;
    ElevationGrid grid;
    DecodeElevationTile(grid, 0, level, x, y, data, size);
    TileMesh mesh;
    BuildTileMesh(mesh, 0, level, x, y, data, size, level, x, y, &grid, 2.0f, (size & 1) != 0, (size & 2) != 0,
                  nullptr, nullptr);
    const size_t indexCount = 3 * static_cast<size_t>(mesh.triangleCount);
    for (size_t i = 0; i < indexCount; ++i) {
        if (mesh.indices.At(i) >= static_cast<uint32_t>(mesh.vertices.Count()))
            std::abort();
    }
    float height = 0;
    for (double fx : {0.1, 0.5, 0.9}) {
        for (double fy : {0.2, 0.7})
            mesh.HeightAt(mesh.frame.centreLon + (fx - 0.5) * 0.02, mesh.frame.centreLat + (fy - 0.5) * 0.02, &height);
    }
    mesh.SetNormalMode(true);
    mesh.SetNormalMode(false);
    return 0;
}
