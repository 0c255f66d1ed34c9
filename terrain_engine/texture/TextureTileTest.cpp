/*
 * Encodes small synthetic images, decodes them through TextureTile and compares the resulting
 * buffer with the source image. Decode is the common route in: it gives the tile an identity, then
 * loads the payload with one shared set of engine tables. ExpectPlaced works out which image pixel
 * each buffer pixel should show and checks the largest error. Other tests write or damage payload
 * bytes by hand to pin down the stream format, and check what a tile holds after a bad magic, a
 * truncated stream or a stop request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"
#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/texture/TextureTile.h"
#include "tools/terrain_package/TextureEncoder.h"

namespace {

const EngineTables& Tables()
{
    static const EngineTables tables;
    return tables;
}

// Assign runs before Load, and the raw image test reads its source 1 and level 9 back. Returning
// the tile's address lets a test chain IsLoaded onto the call.
TextureTile* Decode(TextureTile& tile, const std::vector<uint8_t>& payload, const std::atomic<bool>* stop = nullptr)
{
    tile.Assign(1, 9, 3, 4);
    tile.Load(payload.data(), payload.size(), Tables(), stop, nullptr);
    return &tile;
}

const uint8_t* BufferPixel(const TextureTile& tile, int column, int row)
{
    int bytes = tile.format == TileImage::kRGBA ? 4 : 3;
    return &tile.pixels[(static_cast<size_t>(row) * tile.width + column) * bytes];
}

// Every buffer pixel against the image pixel it shows: the placed pixel, or
// the nearest image pixel across the padding. tolerance 0 = exact.
void ExpectPlaced(const TextureTile& tile, const TextureSamples& image, int cx, int cy, int tolerance)
{
    ASSERT_TRUE(tile.IsLoaded());
    // The image pixel (cx, cy) lies at the middle of the buffer, so image column 0 lands at width
    // / 2 - cx. Buffer columns before it give a negative index, which clamps to 0.
    const int left = tile.width / 2 - cx;
    const int top = tile.height / 2 - cy;
    int worst = 0;
    for (int row = 0; row < tile.height; ++row) {
        for (int column = 0; column < tile.width; ++column) {
            int i = std::clamp(column - left, 0, image.width - 1);
            int j = std::clamp(row - top, 0, image.height - 1);
            // The samples are luma and chroma, so they go through SampleToRgb first; the tolerance
            // then has to cover only the coding loss.
            uint8_t ycc[3] = {image.At(i, j, 0), image.At(i, j, 1), image.At(i, j, 2)};
            uint8_t rgb[3];
            SampleToRgb(ycc, rgb);
            const uint8_t* p = BufferPixel(tile, column, row);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(p[c] - rgb[c]));
            if (image.alpha)
                worst = std::max(worst, std::abs(p[3] - image.At(i, j, 3)));
        }
    }
    EXPECT_LE(worst, tolerance);
}

TEST(TextureTile, RawImageIsPlacedAtTheCentreAndItsEdgesRepeated)
{
    TexturePlacement place;
    place.cx = 50;
    place.cy = 30;
    TextureSamples ramp = RampTexture(100, 60, 20, false);
    TextureTile tile;
    Decode(tile, EncodeRawTexture(place, ramp));
    EXPECT_EQ(tile.width, 128);
    EXPECT_EQ(tile.height, 64);
    EXPECT_EQ(tile.format, TileImage::kRGB);
    EXPECT_EQ(tile.layout, kLayoutRGB888);
    ASSERT_EQ(tile.pixels.size(), 128u * 64u * 3u);
    ExpectPlaced(tile, ramp, 50, 30, 0);
    // Image column 0 starts at buffer column 14, row 0 at buffer row 2.
    uint8_t first[3];
    const uint8_t sample[3] = {20, 128, 128};
    SampleToRgb(sample, first);
    EXPECT_EQ(BufferPixel(tile, 14, 2)[0], first[0]);
    // A different value here proves that column 14 is the last one showing the repeated edge.
    EXPECT_NE(BufferPixel(tile, 15, 2)[0], first[0]);
    EXPECT_EQ(tile.source, 1);
    EXPECT_EQ(tile.level, 9);
}

TEST(TextureTile, SinglePixelAndOffCentrePlacements)
{
    // In the 9 by 3 case the centre (7, 1) in a 16 by 4 buffer puts the image in columns 1 to 9
    // and rows 1 to 3, with unequal padding left and right.
    struct Case {
        int w, h, cx, cy, bufferW, bufferH;
    } cases[] = {{1, 1, 0, 0, 1, 1}, {9, 3, 7, 1, 16, 4}, {16, 16, 8, 8, 16, 16}, {5, 7, 2, 3, 8, 8}};
    for (const Case& c : cases) {
        TexturePlacement place;
        place.cx = c.cx;
        place.cy = c.cy;
        TextureSamples ramp = RampTexture(c.w, c.h, 40, true);
        TextureTile tile;
        Decode(tile, EncodeRawTexture(place, ramp));
        EXPECT_EQ(tile.width, c.bufferW) << c.w;
        EXPECT_EQ(tile.height, c.bufferH) << c.h;
        ExpectPlaced(tile, ramp, c.cx, c.cy, 0);
    }
}

TEST(TextureTile, TextureMatrixMapsOffsetsFromTheTileCentre)
{
    struct Case {
        float tw, th;
    } cases[] = {{0.001f, 0.001f}, {0.002f, 0.0005f}};
    for (const Case& c : cases) {
        TexturePlacement place;
        place.cx = place.cy = 8;
        place.shiftX = 127;
        place.shiftY = -127;
        place.texelWidth = c.tw;
        place.texelHeight = c.th;
        TextureTile tile;
        Decode(tile, EncodeRawTexture(place, RampTexture(16, 16, 30, false)));
        ASSERT_TRUE(tile.IsLoaded());
        // Column-major: s = m0 dx + m4 dy + m12, t = m1 dx + m5 dy + m13.
        const double dx = 3 * c.tw, dy = -5 * c.th;
        // A shift of 127 counts as half a texel. Three texels plus that half give s = 0.5 + 3.5 /
        // 16 = 0.71875, and t = 0.5 - 5.5 / 16 = 0.15625, whatever the texel size.
        double s = tile.matrix[0] * dx + tile.matrix[4] * dy + tile.matrix[12];
        double t = tile.matrix[1] * dx + tile.matrix[5] * dy + tile.matrix[13];
        EXPECT_NEAR(s, 0.5 + (0.5 + 3) / 16, 1e-5);
        EXPECT_NEAR(t, 0.5 + (-0.5 - 5) / 16, 1e-5);
    }
}

TEST(TextureTile, ConstantsReplaceSamples)
{
    const uint8_t colour[3] = {120, 90, 200};
    const uint8_t alpha = 77;
    uint8_t rgb[3];
    SampleToRgb(colour, rgb);
    TexturePlacement place;
    place.cx = 6;
    place.cy = 5;
    TextureSamples ramp = RampTexture(12, 10, 20, true);
    for (bool compressed : {false, true}) {
        for (bool constantAlpha : {false, true}) {
            auto payload = compressed ? EncodeDctTexture(place, ramp, DctOptions{}, colour,
                                                         constantAlpha ? &alpha : nullptr)
                                      : EncodeRawTexture(place, ramp, colour, constantAlpha ? &alpha : nullptr);
            TextureTile tile;
            Decode(tile, payload);
            ASSERT_TRUE(tile.IsLoaded());
            EXPECT_EQ(tile.format, TileImage::kRGBA);
            for (int row = 0; row < tile.height; ++row) {
                for (int column = 0; column < tile.width; ++column) {
                    const uint8_t* p = BufferPixel(tile, column, row);
                    // The same clamping as in ExpectPlaced, for centre (6, 5) and a 12 by 10
                    // image; only alpha can still come from the ramp.
                    int j = std::clamp(row - (tile.height / 2 - 5), 0, 9);
                    int i = std::clamp(column - (tile.width / 2 - 6), 0, 11);
                    ASSERT_EQ(std::memcmp(p, rgb, 3), 0) << column << "," << row;
                    ASSERT_EQ(p[3], constantAlpha ? alpha : ramp.At(i, j, 3)) << column << "," << row;
                }
            }
        }
    }
}

TEST(TextureTile, UniformBlocksDecodeExactlyAndOthersCloseToTheImage)
{
    const uint8_t light[3] = {200, 100, 150};
    const uint8_t dark[3] = {40, 150, 110};
    struct Case {
        const char* name;
        TextureSamples image;
        DctOptions options;
        // Largest allowed difference per channel. A uniform block has no detail to round away, so
        // the checkers must be exact; the ramps lose a little, and DCT-coded alpha gets the widest
        // margin.
        int tolerance;
    } cases[] = {
        {"checker on the block grid", CheckerTexture(40, 24, 8, light, dark), {3, false, true, false}, 0},
        {"checker, 9 wide", CheckerTexture(9, 9, 8, light, dark), {3, true, true, false}, 0},
        {"ramp", RampTexture(30, 20, 30, false), {3, false, false, false}, 2},
        {"ramp, Huffman", RampTexture(30, 20, 30, false), {3, true, false, false}, 2},
        {"ramp, coarse", RampTexture(16, 16, 30, false), {0, false, true, false}, 3},
        {"ramp with run-length alpha", RampTexture(21, 13, 30, true), {3, true, true, false}, 2},
        {"ramp with DCT alpha", RampTexture(24, 16, 30, true), {3, false, true, true}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexturePlacement place;
        place.cx = c.image.width / 2;
        place.cy = c.image.height / 2;
        TextureTile tile;
        Decode(tile, EncodeDctTexture(place, c.image, c.options));
        ExpectPlaced(tile, c.image, place.cx, place.cy, c.tolerance);
    }
}

// The payloads differ only in the option for Huffman coding, which is lossless, so the pixels must
// agree byte for byte.
TEST(TextureTile, HuffmanStreamsDecodeLikeRawStreams)
{
    TexturePlacement place;
    place.cx = place.cy = 16;
    TextureSamples ramp = RampTexture(32, 32, 16, true);
    TextureTile plain, packed;
    Decode(plain, EncodeDctTexture(place, ramp, {2, false, true, true}));
    Decode(packed, EncodeDctTexture(place, ramp, {2, true, true, true}));
    ASSERT_TRUE(plain.IsLoaded());
    EXPECT_EQ(plain.pixels, packed.pixels);
}

// One 8 x 8 block, coefficient entries written by hand.
std::vector<uint8_t> OneBlock(const std::vector<uint8_t>& yEntries, const std::vector<uint8_t>& chromaEntries)
{
    std::vector<uint8_t> p = {'Z', 'R', 0};
    // n = 4, W = H = 8, cx = cy = 4: 4 + 16 bits.
    p.push_back(4 | 8 << 4);
    // Fields are packed from the lowest bit up, giving 0x84, 0x48 and 0x04. The 20 bits leave the
    // top half of the third byte zero, and the next field starts on a new byte.
    p.push_back(8 | 4 << 4);
    p.push_back(4);
    p.insert(p.end(), {0, 0, 0x6F, 0x12, 0x83, 0xBA});  // sx, sy, tw = -0.001
    p.push_back(1);                                     // compressed
    p.push_back(1);                                     // RGB
    p.push_back(3 << 4);                                // type 3, no block flags
    // n = 8 (5 bits), 3 reserved, no Huffman, then three 8-bit lengths.
    uint64_t header = 8 | uint64_t{yEntries.size()} << 11 | uint64_t{chromaEntries.size()} << 19
                      | uint64_t{chromaEntries.size()} << 27;
    for (int i = 0; i < 5; ++i)
        p.push_back(static_cast<uint8_t>(header >> (8 * i)));
    p.insert(p.end(), {100, 120, 140});
    p.insert(p.end(), yEntries.begin(), yEntries.end());
    p.insert(p.end(), chromaEntries.begin(), chromaEntries.end());
    p.insert(p.end(), chromaEntries.begin(), chromaEntries.end());
    return p;
}

TEST(TextureTile, CoefficientEntriesFillTheZigzagVector)
{
    TextureTile tile;
    // An entry byte holds a skip count in its low six bits, 0x40 for a two-byte value and 0x80 on
    // the last entry. From position 1, 0x45 skips 5 to position 6 and reads 0x2710 = 10000, low
    // byte first; 0x83 then skips 3 from position 7 to 10 and reads 0xFE = -2. The chroma entry
    // stores a zero.
    Decode(tile, OneBlock({0x45, 0x10, 0x27, 0x83, 0xFE}, {0x80, 0x00}));
    ASSERT_TRUE(tile.IsLoaded());
    int32_t y[64] = {100}, cb[64] = {120}, cr[64] = {140};
    y[6] = 10000;
    y[10] = -2;
    uint8_t expected[8 * 8 * 3];
    // The count 11 is one past the last filled position. Centre (4, 4) leaves an 8 by 8 image no
    // padding, so the block is the whole buffer.
    Tables().Decoder(3)->DecodeBlockRGB(y, 11, cb, 1, cr, 1, expected, 0);
    EXPECT_EQ(std::memcmp(tile.pixels.data(), expected, sizeof expected), 0);

    // Sixty-four positions are too many for one block.
    Decode(tile, OneBlock({0x3F, 1, 0x81, 1}, {0x80, 0x00}));
    // 0x3F skips 63 from position 1 and lands on 64, one past the vector's last index.
    EXPECT_FALSE(tile.IsLoaded());
}

TEST(TextureTile, MalformedPayloadsLeaveNoImage)
{
    TexturePlacement place;
    place.cx = 10;
    place.cy = 6;
    TextureSamples image = RampTexture(21, 13, 30, true);
    std::vector<std::vector<uint8_t>> payloads = {
        EncodeRawTexture(place, image),
        EncodeDctTexture(place, image, {3, true, true, false}),
        EncodeDctTexture(place, image, {1, false, true, true}),
    };
    for (const auto& payload : payloads) {
        TextureTile whole;
        ASSERT_TRUE(Decode(whole, payload)->IsLoaded());
        // Cuts start at 3 to keep the magic whole, since a wrong magic leaves the tile as it was.
        // Each cut gets a fresh tile, so no earlier image can hide a failure.
        for (size_t cut = 3; cut < payload.size(); ++cut) {
            std::vector<uint8_t> part(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut));
            TextureTile tile;
            EXPECT_FALSE(Decode(tile, part)->IsLoaded()) << cut;
        }
    }

    struct Case {
        const char* name;
        // Payload offset. A 21-wide image needs 5-bit fields, so the sizes fill 4 + 4 * 5 = 24
        // bits; with the magic, two shift bytes and a four-byte texel width, the compression byte
        // is at 3 + 3 + 2 + 4 = 12.
        size_t at;
        uint8_t value;
    } cases[] = {
        {"image kind 2", 13, 2},
        {"decoder type 4", 14, 4 << 4},
        {"kind 7 payload", 12, 7},
    };
    std::vector<uint8_t> compressed = EncodeDctTexture(place, RampTexture(21, 13, 30, false), {3, false, false});
    ASSERT_EQ(compressed[12], 1);  // compressed
    ASSERT_EQ(compressed[13], 1);  // RGB
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = compressed;
        bad[c.at] = c.value;
        TextureTile tile;
        EXPECT_FALSE(Decode(tile, bad)->IsLoaded()) << c.name;
        EXPECT_TRUE(tile.pixels.empty()) << c.name;
    }

    // A centre that puts the image outside its buffer, and an edge over the cap.
    place.cx = 0;
    TextureTile tile;
    // In a 32-wide buffer, cx = 0 would put image column 0 at 16 and column 20 at 36, past the
    // right edge.
    EXPECT_FALSE(Decode(tile, EncodeRawTexture(place, RampTexture(21, 13, 30, false)))->IsLoaded());
    place.cx = 2048;
    place.cy = 0;
    EXPECT_FALSE(Decode(tile, EncodeRawTexture(place, RampTexture(4097, 1, 30, false)))->IsLoaded());
}

TEST(TextureTile, WrongMagicKeepsTheImageAndStopLeavesTheTileUnfinished)
{
    TexturePlacement place;
    place.cx = place.cy = 8;
    std::vector<uint8_t> payload = EncodeDctTexture(place, RampTexture(16, 16, 30, false), DctOptions{});
    TextureTile tile;
    ASSERT_TRUE(Decode(tile, payload)->IsLoaded());
    std::vector<uint8_t> pixels = tile.pixels;
    payload[1] = 'X';
    tile.Load(payload.data(), payload.size(), Tables(), nullptr, nullptr);
    EXPECT_EQ(tile.pixels, pixels);

    payload[1] = 'R';
    std::atomic<bool> stop{true};
    TextureTile stopped;
    Decode(stopped, payload, &stop);
    // This holds for an empty buffer as well as a zeroed one, so the test does not fix whether the
    // buffer exists when the stop takes effect.
    EXPECT_TRUE(std::all_of(stopped.pixels.begin(), stopped.pixels.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
