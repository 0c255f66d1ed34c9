#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"

namespace {

TEST(DctDecoder, SetUpByType)
{
    DctDecoder decoder;
    EXPECT_FALSE(decoder.Init(4));
    EXPECT_FALSE(decoder.IsSetUp());
    EXPECT_EQ(decoder.Type(), -1);
    ASSERT_TRUE(decoder.Init(2));
    EXPECT_EQ(decoder.Type(), 2);
    decoder.Reset();
    EXPECT_FALSE(decoder.IsSetUp());
    // Entries depend on u + v only: (0,0) 1, (1,2) d = 3, (7,7) d = 14.
    struct { int type; int n; int32_t q; } entries[] = {{0, 0, 1}, {0, 10, 40}, {0, 63, 160}, {1, 63, 100},
                                                       {2, 17, 10}, {3, 9, 6}};
    for (auto e : entries)
        EXPECT_EQ(DctDecoder::QuantisationTable(e.type)[e.n], e.q) << e.type << " " << e.n;
    EXPECT_EQ(DctDecoder::QuantisationTable(4), nullptr);
    EXPECT_EQ(DctDecoder::kZigzag[7], 28);
    EXPECT_EQ(DctDecoder::kZigzag[56], 35);
    EXPECT_EQ(DctDecoder::kZigzag[63], 63);
}

TEST(DctDecoder, DcOnlyFillsTheBlockWithItsMeanInEveryType)
{
    for (int type = 0; type < 4; ++type) {
        DctDecoder decoder;
        ASSERT_TRUE(decoder.Init(type));
        uint8_t pixels[8 * 32];
        std::memset(pixels, 7, sizeof pixels);
        int32_t c[64] = {100};
        decoder.DecodeBlockGray(c, 1, pixels, 0);
        EXPECT_EQ(c[0], 3200);  // scaled in place
        for (int i = 0; i < 8 * 32; ++i)
            EXPECT_EQ(pixels[i], i % 4 == 3 ? 100 : 7) << type << " " << i;
    }
}

TEST(DctDecoder, ColourConversionAndClamping)
{
    DctDecoder decoder;
    ASSERT_TRUE(decoder.Init(3));
    struct { int32_t y, cb, cr; uint8_t r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0}, {255, 128, 128, 255, 255, 255},
        {100, 128, 128, 98, 98, 98},
    };
    for (auto c : cases) {
        int32_t y[64] = {c.y}, cb[64] = {c.cb}, cr[64] = {c.cr};
        uint8_t rgb[8 * 24];
        decoder.DecodeBlockRGB(y, 1, cb, 1, cr, 1, rgb, 0);
        for (int p = 0; p < 64; ++p) {
            EXPECT_EQ(rgb[3 * p], c.r) << c.y;
            EXPECT_EQ(rgb[3 * p + 1], c.g) << c.y;
            EXPECT_EQ(rgb[3 * p + 2], c.b) << c.y;
        }
    }
    int32_t y[64] = {235}, cb[64] = {128}, cr[64] = {128};
    std::vector<uint8_t> rgba(8 * (32 + 8), 1);
    decoder.DecodeBlockRGBA(y, 1, cb, 1, cr, 1, rgba.data(), 8, 200);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 200);
    EXPECT_EQ(rgba[32], 1);  // the pitch's extra bytes are skipped
    EXPECT_EQ(rgba[40 + 3], 200);
}

TEST(DctDecoder, GrayFillsAnAreaOfAWiderImageAndExtremeCoefficientsClamp)
{
    DctDecoder decoder;
    ASSERT_TRUE(decoder.Init(0));
    const int width = 16;
    std::vector<uint8_t> image(4 * width * 8, 9);
    int32_t c[64] = {50};
    decoder.DecodeBlockGray(c, 1, image.data(), 4 * (width - 8));
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < width; ++x) {
            uint8_t a = image[static_cast<size_t>(4 * (row * width + x) + 3)];
            EXPECT_EQ(a, x < 8 ? 50 : 9) << row << " " << x;
        }
    }
    int32_t huge[64];
    for (int i = 0; i < 64; ++i)
        huge[i] = i % 2 ? INT32_MIN : INT32_MAX;
    uint8_t pixels[8 * 32] = {};
    decoder.DecodeBlockGray(huge, 64, pixels, 0);  // no overflow; every value clamps
    int32_t high[64] = {1000};
    decoder.DecodeBlockGray(high, 1, pixels, 0);
    EXPECT_EQ(pixels[3], 255);
    int32_t low[64] = {-5};
    decoder.DecodeBlockGray(low, 1, pixels, 0);
    EXPECT_EQ(pixels[3], 0);
}

}  // namespace
