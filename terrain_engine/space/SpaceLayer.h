#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "terrain_engine/space/SpaceRecords.h"

// A coverage rectangle in level-15 tile units: x0, y0 inclusive, x1, y1 exclusive.
struct CoverageRect {
    int32_t x0, x1, y0, y1;
};

// One layer of a space: which data types it holds per level, and where.
class SpaceLayer
{
public:
    enum class ParseResult { Parsed, Skipped, Malformed };

    SpaceLayer() { Reset(); }
    void Reset();
    // Reads a layer record of length bytes for a space of levelCount levels.
    // A record whose first word is not 0 is skipped; one whose fields run past
    // its length is malformed.
    ParseResult Parse(const uint8_t* record, size_t length, int levelCount);

    bool GetRect(int index, CoverageRect* rect) const;
    int RectCount() const { return static_cast<int>(m_rects.size()); }
    // Whether the layer holds a type of mask at the level over tile (x, y).
    bool Covers(int level, int x, int y, uint32_t mask) const;
    void Describe(szrLayerInfo* info) const;

    int32_t flags[kMaxLevels];
    int8_t spare0[kMaxLevels];
    int8_t spare1[kMaxLevels];
    int8_t spare2[kMaxLevels];
    int8_t sourceLevel[kMaxLevels];
    int8_t textureSizeExponent[kMaxLevels];
    double spareDouble0[kMaxLevels];
    double spareDouble1[kMaxLevels];
    float meshParameter[kMaxLevels];
    int32_t spareInt[kMaxLevels];
    double spareDouble2[kMaxLevels];
    double texelSize[kMaxLevels];
    CoverageRect overall;

private:
    std::vector<CoverageRect> m_rects;
};
