#pragma once

#include <cstdint>
#include <vector>

#include "terrain_engine/texture/szrTileTex.h"

class CZRList;

// Pixel layout codes of terrain images.
enum PixelLayout : int32_t {
    kLayoutRGB888 = 1,
    kLayoutRGB565 = 2,
    kLayoutRGBA8888 = 3,
    kLayoutRGBA4444 = 4,
    kLayoutRGBA5551 = 5,
    kLayoutGray8 = 6,
    kLayoutGray4 = 7,
    kLayoutGray1 = 8,
    kLayoutGrayAlpha88 = 9,
    kLayoutGrayAlpha44 = 10,
};

// A decoded image on its way to the GL. It owns its pixels until the renderer
// has uploaded them, remembers the GL texture name it was given, and when
// emptied hands that name to the texture pool rather than deleting it.
class TileImage
{
public:
    enum Format : int32_t { kEmpty = 0, kRGB = 1, kRGBA = 2, kOneChannel = 3, kTwoChannels = 4 };

    TileImage() { Init(); }
    virtual ~TileImage() { Empty(); }
    TileImage(const TileImage&) = delete;
    TileImage& operator=(const TileImage&) = delete;

    void Init();
    void SetPool(CZRList* pool) { m_pool = pool; }
    bool HasImage() const { return format != kEmpty && width != 0 && height != 0; }
    bool IsOpaque() const { return format == kRGB; }
    void Empty();
    bool FreePixels();
    void SetTexMatrix(double sx, double sy, double tw, double th);
    void FillTex(szrTileTex* descriptor);
    // Converts the pixels in place to the requested layout when the image holds
    // the layout that conversion starts from; otherwise nothing changes.
    void Convert(int32_t requestedLayout);

    int32_t format;
    int32_t width;
    int32_t height;
    int32_t layout;
    uint32_t glName;
    std::vector<uint8_t> pixels;
    float matrix[16];

private:
    CZRList* m_pool;
};

// The image of one tile cell, with its identity and a value.
class TileCellImage : public TileImage
{
public:
    TileCellImage() { Reset(); }
    ~TileCellImage() override { Reset(); }

    void Reset();
    void Assign(int cellLevel, int cellX, int cellY);
    bool IsValid() const { return level != -1 && HasImage(); }
    int32_t GetValue() const { return value; }

    int32_t level;
    int32_t x;
    int32_t y;
    int32_t value;
    uint8_t keepName;
    uint8_t further[40];
};
