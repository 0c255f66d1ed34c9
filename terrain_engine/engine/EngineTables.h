#pragma once

#include <cstdint>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"

// The tables an engine builds once: two unit hemispheres (x, y, z as int16 per
// point, ring after ring from the equator) and the four block decoders.
class EngineTables
{
public:
    static constexpr int kCoarseRings = 16;
    static constexpr int kCoarsePoints = 64;
    static constexpr int kFineRings = 64;
    static constexpr int kFinePoints = 256;

    EngineTables();

    const std::vector<int16_t>& Coarse() const { return m_coarse; }
    const std::vector<int16_t>& Fine() const { return m_fine; }
    const DctDecoder* Decoder(int type) const;

private:
    std::vector<int16_t> m_coarse;
    std::vector<int16_t> m_fine;
    DctDecoder m_decoders[4];
};
