/*
 * Builds the constant tables of an engine: two hemispheres of unit vectors at different densities
 * and one decoder for each of four block types. All work happens in the constructor, and
 * afterwards the tables are only read.
 */
#include "terrain_engine/engine/EngineTables.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

namespace {

// Angles and products in single precision, as the tables have always been built.
std::vector<int16_t> Hemisphere(int rings, int points, float ringStep, float pointStep)
{
    std::vector<int16_t> table;
    table.reserve(static_cast<size_t>(rings) * static_cast<size_t>(points) * 3);
    const auto radians = static_cast<float>(kDegreesToRadians);
    for (int r = 0; r < rings; ++r) {
        float lat = static_cast<float>(r) * ringStep * radians;
        for (int p = 0; p < points; ++p) {
            float lon = static_cast<float>(p) * pointStep * radians;
            // Scaling by 32767 keeps components from -1 to 1 within int16. Ring 0, point 0 gives
            // 32767, 0, 0, and the last ring rounds to the pole 0, 0, 32767 at each point.
            table.push_back(static_cast<int16_t>(RoundHalfAway(32767.0f * std::cos(lat) * std::cos(lon))));
            table.push_back(static_cast<int16_t>(RoundHalfAway(32767.0f * std::cos(lat) * std::sin(lon))));
            table.push_back(static_cast<int16_t>(RoundHalfAway(32767.0f * std::sin(lat))));
        }
    }
    return table;
}

}  // namespace

EngineTables::EngineTables()
    : m_coarse(Hemisphere(kCoarseRings, kCoarsePoints, 6.0f, 5.625f)),
      m_fine(Hemisphere(kFineRings, kFinePoints, 90.0f / 63.0f, 360.0f / 256.0f))
{
    for (int type = 0; type < 4; ++type)
        m_decoders[type].Init(type);
}

const DctDecoder* EngineTables::Decoder(int type) const
{
    return type >= 0 && type < 4 ? &m_decoders[type] : nullptr;
}
