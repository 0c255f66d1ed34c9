/*
 * Decodes one layer record and answers coverage queries from it. The record packs its per-level
 * arrays one after another, so their offsets depend on the level count L. Parse resets the layer
 * first and makes its refusals before storing a field, so a skipped or malformed record leaves the
 * reset values, as do the levels from L up. Rectangles are scaled to level-15 units on reading,
 * and Covers brings a tile to the same units before comparing.
 */
#include "terrain_engine/space/SpaceLayer.h"

#include <cmath>
#include <cstring>

#include "terrain_engine/support/LittleEndian.h"

void SpaceLayer::Reset()
{
    std::memset(flags, 0, sizeof flags);
    std::memset(spare0, -1, sizeof spare0);
    std::memset(spare1, -1, sizeof spare1);
    std::memset(spare2, -1, sizeof spare2);
    std::memset(sourceLevel, -1, sizeof sourceLevel);
    std::memset(textureSizeExponent, 0, sizeof textureSizeExponent);
    for (int i = 0; i < kMaxLevels; ++i) {
        spareDouble0[i] = spareDouble1[i] = spareDouble2[i] = texelSize[i] = 0.0;
        meshParameter[i] = 0.0f;
        spareInt[i] = 0;
    }
    overall = {0, 0, 0, 0};
    m_rects.clear();
}

namespace {

CoverageRect ReadRect(const uint8_t* p, int shift)
{
    // Scaled on unsigned values: a shift must not overflow a signed int.
    auto scaled = [&](int offset) { return static_cast<int32_t>(ReadU32(p + offset) << shift); };
    return {scaled(0), scaled(4), scaled(8), scaled(12)};
}

}  // namespace

SpaceLayer::ParseResult SpaceLayer::Parse(const uint8_t* record, size_t length, int L)
{
    Reset();
    if (length < 4)
        return ParseResult::Malformed;
    // This comes before the other length checks, so a skipped record needs only its first 4 bytes.
    if (ReadI32(record) != 0)
        return ParseResult::Skipped;
    // With 14 levels the rectangles start at byte 4706.
    const size_t rectsAt = 4132 + 41 * static_cast<size_t>(L);
    if (length < rectsAt)
        return ParseResult::Malformed;
    int32_t rectCount = ReadI32(record + 4124 + 41 * L);
    // A rectangle takes 20 bytes. The product is 64 bits wide so a huge count can't wrap, and the
    // subtraction can't go below zero after the check above.
    if (rectCount < 0 || static_cast<uint64_t>(rectCount) * 20 > length - rectsAt)
        return ParseResult::Malformed;

    for (int i = 0; i < L; ++i) {
        // No read in this loop needs its own check: the furthest ends at 20 + 57 * L, or 932 for
        // 16 levels, well before rectsAt.
        flags[i] = ReadI32(record + 4 + 4 * i);
        spare0[i] = static_cast<int8_t>(record[4 + 4 * L + i]);
        spare1[i] = static_cast<int8_t>(record[4 + 5 * L + i]);
        spare2[i] = static_cast<int8_t>(record[4 + 6 * L + i]);
        sourceLevel[i] = static_cast<int8_t>(record[4 + 7 * L + i]);
        textureSizeExponent[i] = static_cast<int8_t>(record[4 + 12 * L + i]);
        spareDouble0[i] = ReadF64(record + 4 + 17 * L + 8 * i);
        spareDouble1[i] = ReadF64(record + 4 + 25 * L + 8 * i);
        meshParameter[i] = ReadF32(record + 4 + 33 * L + 4 * i);
        spareInt[i] = ReadI32(record + 4 + 37 * L + 4 * i);
        spareDouble2[i] = ReadF64(record + 20 + 41 * L + 8 * i);
        texelSize[i] = ReadF64(record + 20 + 49 * L + 8 * i);
    }
    for (int i = 0; i < kMaxLevels; ++i) {
        // A size stored in the record wins; only texture levels without one get a derived size.
        if (!(flags[i] & kDataTexture) || texelSize[i] != 0.0)
            continue;
        // A texture tile has a 2-texel border on each side.
        double texels = 64.0 * std::ldexp(1.0, textureSizeExponent[i]) - 4.0;
        // Exponent 2 gives 64 * 4 - 4 = 252 texels, so level 3 gets 11.25 / 8 / 252. Exponent -4
        // gives 0 texels, and the size then stays 0 instead of dividing by zero.
        if (texels > 0.0)
            texelSize[i] = 11.25 / std::ldexp(1.0, i) / texels;
    }
    // With 14 levels the file counts in level-13 tiles, and a shift of 2 turns 3 into 12.
    int shift = L < 16 ? 16 - L : 0;
    overall = ReadRect(record + 4108 + 41 * L, shift);
    m_rects.reserve(static_cast<size_t>(rectCount));
    for (int32_t r = 0; r < rectCount; ++r)
        m_rects.push_back(ReadRect(record + rectsAt + 20 * static_cast<size_t>(r), shift));
    return ParseResult::Parsed;
}

bool SpaceLayer::GetRect(int index, CoverageRect* rect) const
{
    if (index < 0 || index >= RectCount() || !rect)
        return false;
    *rect = m_rects[static_cast<size_t>(index)];
    return true;
}

bool SpaceLayer::Covers(int level, int x, int y, uint32_t mask) const
{
    if (level < 0 || level >= kMaxLevels || !(static_cast<uint32_t>(flags[level]) & mask))
        return false;
    int shift = 15 - level;
    // At level 13, tile 5 becomes 20, which lies in a rectangle from 16 to 24. The tile's low
    // corner decides.
    int64_t tx = static_cast<int64_t>(x) << shift;
    int64_t ty = static_cast<int64_t>(y) << shift;
    for (const CoverageRect& r : m_rects) {
        if (r.x0 <= tx && tx < r.x1 && r.y0 <= ty && ty < r.y1)
            return true;
    }
    return false;
}

void SpaceLayer::Describe(szrLayerInfo* info) const
{
    for (int i = 0; i < kMaxLevels; ++i) {
        info->flags[i] = flags[i];
        info->sourceLevel[i] = sourceLevel[i];
        info->meshParameter[i] = meshParameter[i];
        info->texelSize[i] = texelSize[i];
    }
    info->rectCount = RectCount();
}
