#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileFrame.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/texture/NormalMapTile.h"
#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/HuffmanEncoder.h"
#include "tools/terrain_package/NormalMapEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

const EngineTables& Tables()
{
    static const EngineTables tables;
    return tables;
}

// A block of level 9 tile (8616, 6226) holding only a k x k normal map.
Bytes Block(int k, const Bytes& payload)
{
    double b[4];
    TileBounds(9, 8616, 6226, b);
    TileBlock block;
    block.grid = {k, k, (b[2] - b[0]) / (k - 1), (b[3] - b[1]) / (k - 1), b[0], b[1]};
    block.normalMap = payload;
    return EncodeTileBlock(block);
}

void Load(NormalMapTile& map, const Bytes& block, bool flatMapView = false, int level = 9)
{
    map.Assign(1, level, 8616, 6226);
    map.Load(block.data(), block.size(), Tables(), nullptr, nullptr, kLayoutRGB888, flatMapView);
}

void ExpectPixel(const NormalMapTile& map, int column, int row, int r, int g, int b)
{
    const uint8_t* p = &map.pixels[(static_cast<size_t>(row) * map.width + column) * 3];
    EXPECT_EQ(p[0], r) << column << "," << row;
    EXPECT_EQ(p[1], g) << column << "," << row;
    EXPECT_EQ(p[2], b) << column << "," << row;
}

// Bit fields of samples (c, r) for encoding 0.
Bytes TableIndices(int encoding, const std::vector<std::pair<int, int>>& samples)
{
    BitWriter bits;
    for (auto [c, r] : samples) {
        bits.Bits(static_cast<uint32_t>(c), encoding == 0 ? 6 : 8);
        bits.Bits(static_cast<uint32_t>(r), encoding == 0 ? 4 : 6);
    }
    Bytes payload = {static_cast<uint8_t>(encoding)};
    payload.insert(payload.end(), bits.bytes.begin(), bits.bytes.end());
    return payload;
}

TEST(NormalMapTile, EncodingsGiveTheirDirections)
{
    // 3 x 3 samples: a 4 x 4 buffer with the image in its first three rows and columns.
    std::vector<std::pair<int, int>> samples(9, {0, 15});
    samples[0] = {16, 0};  // small table: azimuth 90 on the horizon, (0, 32767, 0)
    NormalMapTile map;
    Load(map, Block(3, TableIndices(0, samples)));
    ASSERT_TRUE(map.IsLoaded());
    EXPECT_TRUE(map.IsUnadapted());
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 4);
    ExpectPixel(map, 0, 0, 127, 254, 127);
    EXPECT_TRUE(map.shortVectors.empty());  // vectors go once the image is made

    std::vector<float> vectors(3 * 16, 0.0f);
    const float firsts[3][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        std::copy(firsts[i], firsts[i] + 3, &vectors[3 * i]);
    for (int encoding : {2, 3, 4}) {
        SCOPED_TRACE(encoding);
        Load(map, Block(4, EncodeNormalMapPayload(encoding, vectors)));
        ASSERT_TRUE(map.IsLoaded());
        ExpectPixel(map, 0, 0, 127, 127, 254);
        if (encoding != 2) {
            ExpectPixel(map, 1, 0, 254, 127, 127);
            ExpectPixel(map, 2, 0, 0, 127, 127);
        }
    }
}

TEST(NormalMapTile, DeltaCodedTableEntriesWrapTheirColumns)
{
    // 4 x 1 grid is too low for an image; 4 x 4 with the first row stepping the column.
    const int n = 16;
    Bytes deltas(2 * (n - 1), 0);
    deltas[0] = 1;  // column 63 + 1 wraps to 0
    Bytes payload = {5, 63, 0};
    Bytes stream = EncodeHuffman(deltas);
    payload.insert(payload.end(), stream.begin(), stream.end());
    NormalMapTile map;
    Load(map, Block(4, payload));
    ASSERT_TRUE(map.IsLoaded());
    // Column 63 (azimuth 354.375) and column 0 (azimuth 0) on the horizon.
    ExpectPixel(map, 0, 0, 253, 114, 127);
    ExpectPixel(map, 1, 0, 254, 127, 127);
    ExpectPixel(map, 0, 1, 253, 114, 127);  // the next row starts from the one above

    Bytes badRow = {5, 0, 15};
    Bytes rows(2 * (n - 1), 0);
    rows[n - 1] = 1;  // row 15 + 1 is beyond the table
    Bytes rowStream = EncodeHuffman(rows);
    badRow.insert(badRow.end(), rowStream.begin(), rowStream.end());
    Load(map, Block(4, badRow));
    EXPECT_FALSE(map.IsLoaded());
}

TEST(NormalMapTile, SmallGridsMissingDataAndBadBlocksGiveNoImage)
{
    std::vector<float> up(3 * 4, 0.0f);
    for (size_t i = 2; i < up.size(); i += 3)
        up[i] = 1.0f;
    NormalMapTile map;
    Load(map, Block(2, EncodeNormalMapPayload(3, up)));
    EXPECT_FALSE(map.IsLoaded());
    Bytes good = Block(4, EncodeNormalMapPayload(3, std::vector<float>(48, 0.5f)));
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        Load(map, part);
        EXPECT_FALSE(map.IsLoaded()) << cut;
    }
    Bytes unknown = good;
    unknown[4 + 8 + 36] = 10;
    Load(map, unknown);
    EXPECT_FALSE(map.IsLoaded());
}

TEST(NormalMapTile, AdaptedMapsShowTheSphereAsUpAndRecordTheirLayout)
{
    // Level 5 tile under the flat map: the sphere's own normal at each sample reads as straight up.
    const int level = 5, x = 538, y = 389, k = 4;
    double b[4];
    TileBounds(level, x, y, b);
    TileFrame frame;
    frame.Set(b, 0.0);
    std::vector<float> vectors;
    for (int row = 0; row < k; ++row) {
        for (int column = 0; column < k; ++column) {
            double lat = (b[1] + (b[3] - b[1]) * row / k) * kDegreesToRadians;
            double lon = (b[0] + (b[2] - b[0]) * column / k) * kDegreesToRadians;
            float n[3];
            frame.RadialToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), n);
            vectors.insert(vectors.end(), n, n + 3);
        }
    }
    TileBlock block;
    block.grid = {k, k, (b[2] - b[0]) / (k - 1), (b[3] - b[1]) / (k - 1), b[0], b[1]};
    block.normalMap = EncodeNormalMapPayload(3, vectors);
    Bytes bytes = EncodeTileBlock(block);
    NormalMapTile map;
    map.Assign(1, level, x, y);
    map.Load(bytes.data(), bytes.size(), Tables(), nullptr, nullptr, kLayoutRGB565, true);
    ASSERT_TRUE(map.IsAdapted());
    // Converted as asked, and the layout says so: 127, 127, 254 in 5-6-5.
    EXPECT_EQ(map.layout, kLayoutRGB565);
    for (int i : {0, 5, 15}) {
        uint16_t pixel;
        std::memcpy(&pixel, &map.pixels[2 * static_cast<size_t>(i % 4 + (i / 4) * map.width)], 2);
        EXPECT_EQ(pixel, (127 & 0xF8) << 8 | (127 & 0xFC) << 3 | 254 >> 3) << i;
    }
    // A vertex at longitude L gets s = (L - origin) / (step x buffer width).
    const double lon = b[0] + 0.3 * (b[2] - b[0]);
    const double s = map.matrix[0] * (lon - frame.centreLon) + map.matrix[12];
    EXPECT_NEAR(s, (lon - b[0]) / ((b[2] - b[0]) / (k - 1) * 4), 1e-5);
}

}  // namespace
