/*
 * Holds a decoded image from its pixels to its GL texture name, and narrows the pixels to smaller
 * layouts on request. An image is filled in, given a texture matrix, optionally converted, and
 * then described to the renderer through FillTex, whose descriptor points back into the image.
 * After the upload the pixels can be freed while the name stays; emptying the image passes the
 * name to the pool, keyed by size and layout.
 */
#include "terrain_engine/texture/TileImage.h"

#include <cstring>

#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/texture/CZRList.h"

// The constructor calls this on raw fields, so m_pool and glName must be cleared before Empty
// reads them. Empty then finds no name to hand over.
void TileImage::Init()
{
    pixels.clear();
    m_pool = nullptr;
    glName = 0;
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    Empty();
}

void TileImage::Empty()
{
    pixels.clear();
    pixels.shrink_to_fit();
    if (glName != 0) {
        if (m_pool) {
            // The key needs the size and layout, so it is built before they are zeroed below.
            const int32_t key[4] = {width, height, layout, -1};
            m_pool->Append(static_cast<int32_t>(glName), key);
        }
        glName = 0;
    }
    format = kEmpty;
    width = height = layout = 0;
}

// Size, format and texture name stay, so an uploaded texture remains usable. False means there was
// nothing to free.
bool TileImage::FreePixels()
{
    if (pixels.empty())
        return false;
    pixels.clear();
    pixels.shrink_to_fit();
    return true;
}

// Maps an offset from the tile's centre to texture coordinates: s = dx / (width * tw) + sx / width
// + 0.5. With width 256 and tw 0.01, dx = 0.64 gives 0.75. Width and height must be set and
// non-zero beforehand.
void TileImage::SetTexMatrix(double sx, double sy, double tw, double th)
{
    EngineMatrix m;
    m.Translate(sx / width + 0.5, sy / height + 0.5, 0.0);
    m.ScaleX(1.0 / (width * tw));
    m.ScaleY(1.0 / (height * th));
    m.StoreFloats(matrix);
}

void TileImage::FillTex(szrTileTex* descriptor)
{
    std::memcpy(descriptor->matrix, matrix, sizeof matrix);
    static const int32_t glFormats[] = {0, 6407, 6408, 32841, 32873};
    descriptor->glFormat = format >= kRGB && format <= kTwoChannels ? glFormats[format] : 0;
    descriptor->layout = layout;
    // The name and pixel pointers are borrowed: the image must outlive the descriptor, and freeing
    // the pixels leaves that pointer dangling.
    descriptor->glName = &glName;
    descriptor->pixels = pixels.empty() ? nullptr : pixels.data();
    descriptor->width = width;
    descriptor->height = height;
}

namespace {

using Pixels = std::vector<uint8_t>;

void Put16(Pixels& p, size_t at, uint32_t v)
{
    // 16-bit pixels in the machine's order, as the GL reads them.
    auto value = static_cast<uint16_t>(v);
    std::memcpy(&p[2 * at], &value, 2);
}

// Each conversion writes from the buffer's start; its output never overtakes its input.
void Rgb888To565(Pixels& p, size_t n)
{
    // The bytes 8, 4, 8 become 0x0800 | 0x0020 | 0x0001 = 0x0821.
    for (size_t i = 0; i < n; ++i)
        Put16(p, i, (p[3 * i] & 0xF8u) << 8 | (p[3 * i + 1] & 0xFCu) << 3 | p[3 * i + 2] >> 3);
}

void Rgba8888To5551(Pixels& p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* s = &p[4 * i];
        Put16(p, i, (s[0] >> 3u) << 11 | (s[1] >> 3u) << 6 | (s[2] >> 3u) << 1 | s[3] >> 7u);
    }
}

void Rgb888To5551(Pixels& p, size_t n)
{
    // RGB has no alpha, so the lowest bit is set to make each pixel opaque.
    for (size_t i = 0; i < n; ++i)
        Put16(p, i, (p[3 * i] >> 3u) << 11 | (p[3 * i + 1] >> 3u) << 6 | (p[3 * i + 2] >> 3u) << 1 | 1u);
}

void Rgba8888To4444(Pixels& p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* s = &p[4 * i];
        Put16(p, i, (s[0] >> 4u) << 12 | (s[1] >> 4u) << 8 | (s[2] & 0xF0u) | s[3] >> 4u);
    }
}

// Packs groups of `per` source bytes into one byte of their top `bits` bits,
// the first in the highest bits; a short last group is padded with zeros.
void Pack(Pixels& p, size_t n, size_t per, int bits)
{
    // Bytes are filled across row ends, without row alignment. With per = 2 and bits = 4, 0xFF and
    // 0x7F give 0xF7.
    size_t out = 0;
    for (size_t i = 0; i < n; i += per, ++out) {
        uint32_t byte = 0;
        for (size_t k = 0; k < per; ++k) {
            uint32_t value = i + k < n ? p[i + k] : 0;
            byte |= (value >> (8 - bits)) << (8 - bits * static_cast<int>(k + 1));
        }
        p[out] = static_cast<uint8_t>(byte);
    }
}

}  // namespace

void TileImage::Convert(int32_t requested)
{
    struct Conversion {
        int32_t format;
        int32_t from;
        int32_t to;
    };
    static const Conversion conversions[] = {
        {kRGB, kLayoutRGB888, kLayoutRGB565},           {kRGB, kLayoutRGB888, kLayoutRGBA5551},
        {kRGBA, kLayoutRGBA8888, kLayoutRGBA4444},      {kRGBA, kLayoutRGBA8888, kLayoutRGBA5551},
        {kOneChannel, kLayoutGray8, kLayoutGray1},      {kOneChannel, kLayoutGray8, kLayoutGray4},
        {kTwoChannels, kLayoutGrayAlpha88, kLayoutGrayAlpha44},
    };
    const auto n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (const Conversion& c : conversions) {
        if (c.format != format || c.to != requested || layout != c.from)
            continue;
        static const size_t sourceBytes[] = {0, 3, 2, 4, 2, 2, 1, 1, 1, 2, 1};
        // Indexed by layout code. A buffer too short for its stated size is left untouched.
        if (pixels.size() < n * sourceBytes[c.from])
            return;
        switch (c.to) {
        case kLayoutRGB565:
            Rgb888To565(pixels, n);
            break;
        case kLayoutRGBA5551:
            if (c.from == kLayoutRGB888)
                Rgb888To5551(pixels, n);
            else
                Rgba8888To5551(pixels, n);
            break;
        case kLayoutRGBA4444:
            Rgba8888To4444(pixels, n);
            break;
        case kLayoutGray4:
            Pack(pixels, n, 2, 4);
            break;
        case kLayoutGray1:
            Pack(pixels, n, 8, 1);
            break;
        case kLayoutGrayAlpha44:
            // a, b of each pixel: (a AND 0xF0) OR (b >> 4)
            for (size_t i = 0; i < n; ++i)
                pixels[i] = static_cast<uint8_t>((pixels[2 * i] & 0xF0) | pixels[2 * i + 1] >> 4);
            break;
        default:
            return;
        }
        // The new layout stops a second conversion from matching. The format stays, and the vector
        // keeps its old length although only its front is now meaningful.
        layout = c.to;
        return;
    }
}

// The pool and matrix survive, so a reused cell still returns its names to the same pool. Level -1
// makes IsValid false.
void TileCellImage::Reset()
{
    Empty();
    level = x = y = -1;
    value = 0;
    std::memset(further, 0, sizeof further);
    keepName = 1;
}

void TileCellImage::Assign(int cellLevel, int cellX, int cellY)
{
    Reset();
    level = cellLevel;
    x = cellX;
    y = cellY;
}
