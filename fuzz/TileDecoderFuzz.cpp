// Feeds arbitrary bytes to the map tile decoder (PNG tried first, then JPEG):
// whatever the input, it answers a bitmap or nothing, never crashes, reads out
// of bounds or makes a bitmap larger than a tile may be. The decoder itself
// refuses pictures beyond its largest edge before allocating, so no input is
// skipped here.
#include <cstddef>
#include <cstdint>

#include "pelindor/maprender/TileDecoder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    BaseAutoreleasePool pool;
    auto* buffer = new (0) BaseBuffer(data, static_cast<uint32_t>(size));
    // Both row orders are walked, chosen by the input.
    BaseImage* image = decodeTileImage(buffer, size % 2 == 1);
    if (image && (image->width() == 0 || image->height() == 0 || image->width() > kLargestTileEdge ||
                  image->height() > kLargestTileEdge))
        __builtin_trap();
    return 0;
}
