// Feeds arbitrary coefficients to the DCT block decoder: whatever their values
// and counts, sums never overflow and every pixel stays inside its block.
//
// Byte 0 picks the quantisation type and whether the paired sums may be used,
// bytes 1 to 4 the counts and the alpha; the rest fills the three coefficient
// vectors (int32 each, zero when short).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    static DctDecoder decoders[8];
    static const bool ready = [] {
        for (int setUp = 0; setUp < 8; ++setUp)
            decoders[setUp].Init(setUp % 4, setUp < 4);
        return true;
    }();
    (void)ready;
    const DctDecoder& decoder = decoders[data[0] & 7];
    // Counts run past both ends of 1 to 64 on purpose.
    const int counts[3] = {static_cast<int8_t>(data[1]), data[2] % 80, data[3] % 80};
    const uint8_t alpha = data[4];
    int32_t vectors[3][64] = {};
    size_t available = size - 5;
    std::memcpy(vectors, data + 5, available < sizeof vectors ? available : sizeof vectors);

    const int extra = 8;
    std::vector<uint8_t> image(8 * (32 + extra));
    decoder.DecodeBlockRGB(vectors[0], counts[0], vectors[1], counts[1], vectors[2], counts[2], image.data(), extra);
    decoder.DecodeBlockRGBA(vectors[0], counts[0], vectors[1], counts[1], vectors[2], counts[2], image.data(), extra,
                            alpha);
    decoder.DecodeBlockGray(vectors[1], counts[1], image.data(), extra);
    return 0;
}
