/*
 * Checks tile decoding with payloads written by hand, with payloads from the package encoder and
 * with broken blocks, and then checks sampling in a decoded grid. Block wraps a payload in a tile
 * block and Decode unpacks it under a fixed identity of source 3, level 8, x 10, y 20. That level
 * tells two failures apart: 8 without samples means the tile was refused but kept its identity, -1
 * means the grid was reset completely.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/HuffmanEncoder.h"
#include "tools/terrain_package/Surfaces.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A block of a width x height grid at (0, 0) with steps of 1 degree.
Bytes Block(int width, int height, const Bytes& payload, uint8_t flags = 0x01)
{
    return EncodeElevationBlock({width, height, 1.0, 1.0, 0.0, 0.0}, payload, flags);
}

ElevationGrid Decode(const Bytes& block)
{
    ElevationGrid grid;
    DecodeElevationTile(grid, 3, 8, 10, 20, block.data(), block.size());
    return grid;
}

// Hand-written payloads with the values worked out by hand.
TEST(ElevationTile, HandComputedPayloads)
{
    ByteWriter tree;  // codes 00 -> 0x00, 01 -> 0x05, 10 -> 0xFA, 11 -> 0x03
    BitWriter bits;
    // The tree is written from the root down: a 1 opens a node with two children, and a 0 is a
    // leaf followed by its 8-bit symbol. Bits go in lowest first, so 0b011 is written as 1, 1, 0.
    bits.Bits(0b011, 3);  // internal, internal, leaf
    bits.Bits(0x00, 8);
    bits.Bit(0);
    bits.Bits(0x05, 8);
    bits.Bit(1);
    bits.Bit(0);
    bits.Bits(0xFA, 8);
    bits.Bit(0);
    bits.Bits(0x03, 8);
    // deltas 5, 250, 3 as 16-bit words: 05 00 FA 00 03 00
    for (auto code : {std::pair{0, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 0}}) {
        bits.Bit(code.first);
        bits.Bit(code.second);
    }
    // Encoding 6 with lo = 0, hi = 255 and a first sample of 10. The deltas give 10 + 5 = 15, then
    // for the next row 10 + 250 = 260, which wraps to 4, then 4 + 3 = 7; doubled, these are 20,
    // 30, 8 and 14.
    Bytes e6 = {6, 0, 0, 255, 0, 10};
    e6.insert(e6.end(), bits.bytes.begin(), bits.bytes.end());

    struct Case {
        const char* what;
        int width;
        int height;
        Bytes payload;
        std::vector<int16_t> halfMetres;
        std::vector<float> metres;
    };
    // In the scaled case hi is 0x012C = 300, so 255 stands for 300 m and 1 for 300 / 255 = 1 m
    // after truncation. In the direct case the range of 3 takes two bits a value, lowest first: 1,
    // 2, 3 above 10 m. The eighths start at 80 / 8 = 10 m and add the 4-bit values 0, 3 and 8.
    const Case cases[] = {
        {"0: lo = hi", 2, 2, {0, 100, 0, 100, 0}, {200, 200, 200, 200}, {}},
        {"0: scaled 8-bit values", 2, 1, {0, 0, 0, 0x2C, 0x01, 255, 1}, {600, 2}, {}},
        {"0: direct values", 3, 1, {0, 10, 0, 13, 0, 0b111001}, {22, 24, 26}, {}},
        {"3: lo = hi", 1, 2, {3, 0xEC, 0xFF, 0xEC, 0xFF}, {-20, -20}, {}},
        {"4: eighths", 3, 1, {4, 80, 0, 0, 0, 88, 0, 0, 0, 0x30, 0x08}, {}, {10.0f, 10.375f, 11.0f}},
        {"5: constant", 2, 1, {5, 0, 0x00, 0x40, 0xCE, 0x43}, {}, {412.5f, 412.5f}},
        {"6: 8-bit prediction", 2, 2, e6, {20, 30, 8, 14}, {}},
        {"9: no deltas", 2, 2, {9, 0xE8, 0x03, 0, 0, 5, 0, 0, 0x00, 0x00}, {1005, 1005, 1005, 1005}, {}},
    };
    for (const Case& c : cases) {
        ElevationGrid grid = Decode(Block(c.width, c.height, c.payload));
        EXPECT_EQ(grid.level, 8) << c.what;
        EXPECT_EQ(grid.halfMetres, c.halfMetres) << c.what;
        EXPECT_EQ(grid.metres, c.metres) << c.what;
    }
}

// The writer produces the same bytes for the same cases.
TEST(ElevationTile, WriterMatchesTheHandComputedPayloads)
{
    EXPECT_EQ(EncodeElevationPayload(0, 2, {100, 100, 100, 100}), (Bytes{0, 100, 0, 100, 0}));
    EXPECT_EQ(EncodeElevationPayload(0, 2, {300, 0}), (Bytes{0, 0, 0, 0x2C, 0x01, 255, 0}));
    // Offsets 0, 1 and 2 in two bits each, lowest first: 00, then 01, then 10.
    EXPECT_EQ(EncodeElevationPayload(0, 3, {11, 12, 13}), (Bytes{0, 11, 0, 13, 0, 0b100100}));
    EXPECT_EQ(EncodeElevationPayload(3, 1, {-10, -10}), (Bytes{3, 0xEC, 0xFF, 0xEC, 0xFF}));
    EXPECT_EQ(EncodeElevationPayload(4, 3, {10.0, 10.375, 11.0}), (Bytes{4, 80, 0, 0, 0, 88, 0, 0, 0, 0x30, 0x08}));
    EXPECT_EQ(EncodeElevationPayload(5, 2, {412.5, 412.5}), (Bytes{5, 0, 0x00, 0x40, 0xCE, 0x43}));
    // 502.5 m is 1005 half metres, 0x03ED. The writer puts it all in the base with a first sample
    // of 0, where the hand-written payload has 1000 + 5; both decode to 1005.
    EXPECT_EQ(EncodeElevationPayload(9, 2, {502.5, 502.5, 502.5, 502.5}),
              (Bytes{9, 0xED, 0x03, 0, 0, 0, 0, 0, 0x00, 0x00}));
    // A single distinct symbol makes the root a leaf, so there are no code bits: a 0 and the eight
    // bits of 0x41 give 0x82 and one more zero bit, however many bytes are coded.
    EXPECT_EQ(EncodeHuffman({0x41, 0x41, 0x41, 0x41, 0x41}), (Bytes{0x82, 0x00}));
    // 1, 0, 0x00, 0, 0x01, then the codes 0, 1, 1
    EXPECT_EQ(EncodeHuffman({0, 1, 1}), (Bytes{0x01, 0x08, 0x30}));

    Bytes block = Block(2, 2, {0, 1, 0, 1, 0}, 0x05);
    EXPECT_EQ(block[3], 0x05);
    EXPECT_EQ(block[20], 2);  // two entries: the grid header at 20
    EXPECT_EQ(block[22], 2);
    // The grid header takes 36 bytes, two 16-bit sizes and four doubles, so the payload starts at
    // 20 + 36.
    EXPECT_EQ(block[4], 56);  // the payload right after the grid header
    EXPECT_EQ(Decode(block).halfMetres, (std::vector<int16_t>{2, 2, 2, 2}));
}

// Every encoding written from a surface decodes to it within the encoding's precision.
TEST(ElevationTile, EveryEncodingRoundTripsASurface)
{
    Surface surface = GaussianSurface(350, {{7.02, 46.02, 900, 0.01}, {7.0, 46.05, 300, 0.02}});
    const int k = 17;
    const double step = 0.04 / (k - 1);
    std::vector<double> metres;
    for (int j = 0; j < k; ++j) {
        // Samples go west to east within a row and rows go from the south, the order in which the
        // grid stores them.
        for (int i = 0; i < k; ++i)
            metres.push_back(surface(7.0 + i * step, 46.0 + j * step));
    }
    for (int encoding = 0; encoding < kElevationEncodings; ++encoding) {
        for (bool wide : {false, true}) {
            Bytes block = EncodeElevationBlock({k, k, step, step, 7.0, 46.0},
                                               EncodeElevationPayload(encoding, k, metres, wide));
            ElevationGrid grid = Decode(block);
            ASSERT_TRUE(grid.HasSamples()) << encoding;
            EXPECT_EQ(grid.metres.empty(), !(encoding == 4 || encoding == 5 || encoding == 10 || encoding == 11));
            double tolerance = ElevationPrecision(encoding, metres);
            for (int j = 0; j < k; ++j) {
                for (int i = 0; i < k; ++i) {
                    float h = 0;
                    ASSERT_TRUE(grid.Sample(7.0 + i * step, 46.0 + j * step, false, &h));
                    // Sample moves the last column and row back by one even for the nearest
                    // height, so i = 16 returns the sample of column 15.
                    int ci = std::min(i, k - 2);  // the last column and row read their neighbours
                    int cj = std::min(j, k - 2);
                    EXPECT_NEAR(h, metres[static_cast<size_t>(cj * k + ci)], tolerance)
                        << "encoding " << encoding << " wide " << wide << " at " << i << "," << j;
                }
            }
        }
    }
}

// Heights on each Huffman-coded encoding's own step (whole metres, halves,
// eighths) over rough ground: the delta streams hold rare symbols whose codes
// run long. Every height decodes exactly, on a square and an odd-sized grid.
TEST(ElevationTile, HuffmanCodedEncodingsDecodeExactly)
{
    struct Case {
        int encoding;
        bool wide;
        double step;
        double base;
        // Encodings 6 and 7 are exact only while the range stays below 256 and 4096 m, where
        // offsets are stored directly; 255 and 4000 steps of 1 m keep within that.
        int steps;  // the heights span base to base + steps x step
    } cases[] = {
        {6, false, 1.0, 300, 255},   {7, false, 1.0, 120, 4000},    {8, false, 1.0, 0, 9000},
        {9, false, 0.5, -200, 9000}, {9, true, 0.5, -200, 9000},    {10, false, 0.125, -50, 3000},
        {10, true, 0.125, -50, 3000}, {11, false, 0.125, 10, 3000},
    };
    for (const Case& c : cases) {
        // The second size has different width and height, so a decoder that mixed them up when
        // finding row starts would fail.
        for (auto [width, height] : {std::pair{65, 65}, {33, 17}}) {
            SCOPED_TRACE("encoding " + std::to_string(c.encoding) + (c.wide ? " wide " : " ") + std::to_string(width)
                         + " x " + std::to_string(height));
            std::mt19937 random(static_cast<uint32_t>(c.encoding * 100 + width));
            std::geometric_distribution<int> small(0.4);
            std::uniform_int_distribution<int> jump(-c.steps, c.steps);
            std::vector<double> metres;
            int level = c.steps / 2;
            for (int i = 0; i < width * height; ++i) {
                // About one step in 23 is a jump and the others are small, which makes a few delta
                // bytes common and many rare.
                level += random() % 23 == 0 ? jump(random) : (random() % 2 ? small(random) : -small(random));
                level = std::clamp(level, 0, c.steps);
                metres.push_back(c.base + level * c.step);
            }
            ElevationGrid grid = Decode(Block(width, height, EncodeElevationPayload(c.encoding, width, metres, c.wide)));
            ASSERT_TRUE(grid.HasSamples());
            for (size_t i = 0; i < metres.size(); ++i) {
                // Exact comparison holds for floats because multiples of 0.125 m in this range, at
                // most 385 m, have exact float values.
                if (c.encoding >= 10)
                    ASSERT_EQ(grid.metres[i], static_cast<float>(metres[i])) << i;
                else
                    ASSERT_EQ(grid.halfMetres[i], static_cast<int16_t>(std::lround(2 * metres[i]))) << i;
            }
        }
    }
}

TEST(ElevationTile, SamplingInterpolatesInsideTheGrid)
{
    // Heights 0, 10 / 20, 40 (metres) on a 2 x 2 grid of 1-degree steps.
    ElevationGrid grid = Decode(Block(2, 2, {5, 1, 0, 0, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0xA0, 0x41, 0, 0, 0x20, 0x42}));
    ASSERT_TRUE(grid.HasSamples());
    // At the centre, 0 + 0.5 * 10 + 0.5 * 20 + 0.25 * (40 + 0 - 10 - 20) = 17.5. At longitude 1.0
    // the column moves back to 0 with a fraction of 1, which still gives the edge sample. NaN and
    // 1e300 must be refused before the position is turned into an int.
    struct { double lon, lat; bool interpolate; bool found; float h; } cases[] = {
        {0.5, 0.5, true, true, 17.5f}, {1.0, 0.0, true, true, 10.0f}, {1.0, 1.0, true, true, 40.0f},
        {0.25, 0.0, true, true, 2.5f}, {0.6, 0.6, false, true, 0.0f},  // the last column and row clamp back
        {0.4, 0.4, false, true, 0.0f}, {1.01, 0.5, true, false, 0}, {-0.01, 0.5, false, false, 0},
        {NAN, 0.5, true, false, 0}, {1e300, 0.5, true, false, 0},
    };
    for (auto c : cases) {
        float h = -1;
        EXPECT_EQ(grid.Sample(c.lon, c.lat, c.interpolate, &h), c.found) << c.lon << "," << c.lat;
        if (c.found) {
            EXPECT_FLOAT_EQ(h, c.h) << c.lon << "," << c.lat;
        }
    }
    // A level of -1 marks a grid that holds no tile, so sampling must fail although the heights
    // are still there.
    grid.level = -1;
    float h = 0;
    EXPECT_FALSE(grid.Sample(0.5, 0.5, true, &h));
}

TEST(ElevationTile, BadBlocksGiveEmptyGrids)
{
    ElevationGrid grid = Decode(Bytes{'Z', 'R', 0, 0x02});  // no elevation bit
    EXPECT_EQ(grid.level, 8);
    EXPECT_EQ(grid.width, 0);
    // This block passes the header checks and is refused at the encoding byte, where the whole
    // grid is reset.
    grid = Decode(Block(2, 2, {12, 0, 0, 0}));  // no such encoding
    EXPECT_EQ(grid.level, -1);
    EXPECT_EQ(grid.source, -1);
    grid = Decode(Bytes{'Z', 'X', 0, 0x01});
    EXPECT_FALSE(grid.HasSamples());

    const Bytes good = EncodeElevationPayload(11, 17, std::vector<double>(17 * 17, 0.0));
    // The packed cases give a range but no values: 16 samples of 8, 15 and 18 bits. Raw floats
    // need 64 bytes and get 2. In the encoding 10 case the stream is a lone 0xFF, eight 1 bits
    // that open nodes without reaching a leaf.
    std::vector<Bytes> bad = {
        Block(65535, 65535, {3, 0, 0, 1, 0}),  // more samples than any tile
        Block(0, 4, {3, 0, 0, 1, 0}),
        Block(4, 4, {0, 0, 0, 0xFF, 0}),      // bits missing
        Block(4, 4, {2, 0, 0, 0xFF, 0x7F}),
        Block(4, 4, {4, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}),
        Block(4, 4, {5, 1, 0, 0}),           // floats missing
        Block(4, 4, {7, 0, 0, 1, 0, 0, 0}),  // Huffman stream missing
        Block(4, 4, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF}),
        Block(17, 17, Bytes(good.begin(), good.end() - 1)),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        grid = Decode(bad[i]);
        EXPECT_FALSE(grid.HasSamples()) << i;
        EXPECT_EQ(grid.width, 0) << i;
        EXPECT_EQ(grid.level, 8) << i;
    }
    Bytes truncatedHeader = Block(2, 2, {0, 1, 0, 1, 0});
    // The grid header would end at 12 + 36 = 48, past the 30 bytes left.
    truncatedHeader.resize(30);
    EXPECT_FALSE(Decode(truncatedHeader).HasSamples());
    Bytes farPayload = Block(2, 2, {0, 1, 0, 1, 0});
    // Byte 7 is the top byte of the payload offset, which now points far beyond the end of the
    // block while staying positive.
    farPayload[7] = 0x7F;
    EXPECT_FALSE(Decode(farPayload).HasSamples());
}

}  // namespace
