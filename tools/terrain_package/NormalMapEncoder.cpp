/*
 * Packs unit vectors into a normal-map payload, an encoding byte followed by the samples; an
 * incomplete vector at the end is dropped.
 */
#include "tools/terrain_package/NormalMapEncoder.h"

#include <cmath>

#include "tools/terrain_package/ByteWriter.h"

std::vector<uint8_t> EncodeNormalMapPayload(int encoding, const std::vector<float>& vectors)
{
    ByteWriter out;
    out.U8(static_cast<uint32_t>(encoding));
    for (size_t i = 0; i + 2 < vectors.size(); i += 3) {
        const float x = vectors[i], y = vectors[i + 1], z = vectors[i + 2];
        switch (encoding) {
        case 2:
            // Rounding to steps of 1/127 maps -1 to -127 and 1 to 127.
            for (float v : {x, y, z})
                out.U8(static_cast<uint32_t>(static_cast<int8_t>(std::lround(v * 127))));
            break;
        case 3:
            for (float v : {x, y, z})
                out.F32(v);
            break;
        default:
            // Angle in the x-y plane, then the angle above it.
            out.F32(static_cast<float>(std::atan2(y, x) * 180 / M_PI));
            out.F32(static_cast<float>(std::asin(z) * 180 / M_PI));
            break;
        }
    }
    return out.bytes;
}
