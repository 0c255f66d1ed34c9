// Feeds arbitrary bytes to the texture tile decoder: whatever the payload, the
// tile ends decoded with a buffer of its full size, or without pixels; it never
// crashes or writes out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/texture/TextureTile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const EngineTables tables;
    TextureTile tile;
    tile.Assign(0, 10, 1, 2);
    tile.Load(data, size, tables, nullptr, nullptr);
    if (tile.IsLoaded()) {
        size_t bytes = tile.format == TileImage::kRGBA ? 4 : 3;
        if (tile.pixels.size() != static_cast<size_t>(tile.width) * tile.height * bytes)
            std::abort();
    }
    return 0;
}
