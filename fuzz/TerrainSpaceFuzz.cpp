// Feeds arbitrary bytes to the terrain space header reader: whatever the
// input, it must load or refuse, never crash or read out of bounds; a loaded
// header must answer every description.
#include <cstddef>
#include <cstdint>

#include "terrain_engine/space/TerrainSpace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool verify : {false, true}) {
        TerrainSpace space;
        if (!space.Parse(data, size, verify))
            continue;
        szrSpaceInfo info;
        space.Describe(&info);
        space.DataFlags();
        for (int i = 0; i < space.LayerCount(); ++i) {
            szrLayerInfo layer;
            space.Layer(i)->Describe(&layer);
            for (int level = 0; level < 16; ++level)
                space.Layer(i)->Covers(level, 1 << level, 1 << level, 0xF);
        }
    }
    return 0;
}
