// Feeds arbitrary bytes to the elevation tile decoder: whatever the block, the
// grid ends decoded or empty, never crashes or reads out of bounds, and every
// height query of it is answered or refused.
#include <cstddef>
#include <cstdint>

#include "terrain_engine/elevation/ElevationGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ElevationGrid grid;
    DecodeElevationTile(grid, 0, 8, 1, 2, data, size);
    if (!grid.HasSamples())
        return 0;
    float height = 0;
    for (double fx : {-0.5, 0.0, 0.25, 0.5, 0.999, 1.0, 1.5}) {
        for (double fy : {0.0, 0.5, 1.0}) {
            double lon = grid.originLon + fx * grid.lonStep * (grid.width - 1);
            double lat = grid.originLat + fy * grid.latStep * (grid.height - 1);
            grid.Sample(lon, lat, true, &height);
            grid.Sample(lon, lat, false, &height);
        }
    }
    return 0;
}
