/*
 * Turns a packed block of normal vectors into a tile's texture pixels. Load checks the header and
 * reads the grid, DecodeVectors unpacks one of ten encodings, WritePixels scales the vectors to
 * bytes and sets the texture matrix, and Convert brings the result to the requested layout. The
 * vectors are working storage, emptied when Load is done with them. Assign has to come before
 * Load, because the tile's level, x and y decide its bounds and whether the vectors are turned
 * into the local frame.
 */
#include "terrain_engine/texture/NormalMapTile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/geometry/TileFrame.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/CQRTreeH.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/PayloadReader.h"

namespace {

// Values predicted like elevation samples: along the first row from the left,
// each later row's first from the one above, the rest from the left.
template <typename T, typename Add>
void Predict(std::vector<T>& values, size_t n, size_t width, size_t stride, size_t offset, T first, Add add)
{
    values[offset] = first;
    for (size_t i = 1; i < n; ++i) {
        // The source is a value already written: with a width of 4, value 4 comes from 0 and value
        // 5 from 4. The first value is not in the stream, so value i uses difference i - 1.
        size_t from = i % width == 0 ? i - width : i - 1;
        values[stride * i + offset] = add(values[stride * from + offset], i - 1);
    }
}

// The integer part, kept to a byte (and a byte for values that are no number).
uint8_t Pixel(double v)
{
    // Written as a negated test so that NaN also ends here and does not reach the cast, which
    // would be undefined for it.
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// Unit vector from an angle a around the Z axis and an elevation b above the XY plane, both in
// radians.
void FromAngles(double a, double b, float* out)
{
    out[0] = static_cast<float>(std::cos(b) * std::cos(a));
    out[1] = static_cast<float>(std::cos(b) * std::sin(a));
    out[2] = static_cast<float>(std::sin(b));
}

}  // namespace

NormalMapTile::~NormalMapTile()
{
    ClearVectors();
    source = level = x = y = -1;
}

void NormalMapTile::ClearVectors()
{
    gridWidth = gridHeight = 0;
    originLon = originLat = stepLon = stepLat = 0;
    // WritePixels chooses its scaling by which of these is not empty, so vectors left from an
    // earlier map would be taken for the new one.
    byteVectors = {};
    shortVectors = {};
    floatVectors = {};
}

void NormalMapTile::Assign(int tileSource, int tileLevel, int tileX, int tileY)
{
    Empty();
    ClearVectors();
    adapt = false;
    source = tileSource;
    level = tileLevel;
    x = tileX;
    y = tileY;
}

void NormalMapTile::Load(const uint8_t* block, size_t size, const EngineTables& tables,
                         const std::atomic<bool>* stop1, const std::atomic<bool>* stop2, int requestedLayout,
                         bool flatMapView)
{
    if (!block)
        return;
    ClearVectors();
    Empty();
    adapt = flatMapView && level < 6;
    // The comparison of 3 bytes includes the zero after "ZR". Bit 0x2 of the fourth byte must be
    // set for the block to hold a normal map.
    if (size < 4 || std::memcmp(block, "ZR", 3) != 0 || !(block[3] & 0x2))
        return;
    // Each bit set in the fourth byte adds an 8-byte entry before the grid fields. With the value
    // 3 there are two entries, the payload offset is read at byte 12 and the grid fields start at
    // byte 20.
    const size_t entries = static_cast<size_t>(std::popcount(block[3]));
    const size_t header = 4 + 8 * entries;
    // The grid fields take 36 bytes: two 16-bit sizes and four doubles.
    if (header + 36 > size)
        return;
    const int32_t payload = ReadI32(block + 4 + 8 * static_cast<size_t>(block[3] & 0x1));
    const int w = ReadU16(block + header);
    const int h = ReadU16(block + header + 2);
    // The offset is tested for being negative before the cast to size_t would make it huge, and
    // the sample count is formed in 64 bits so that it cannot overflow.
    if (payload < 0 || static_cast<size_t>(payload) >= size || w == 0 || h == 0
        || static_cast<int64_t>(w) * h > ElevationGrid::kMaxSamples)
        return;
    // The texture matrix divides by the steps.
    const double lonStep = ReadF64(block + header + 4), latStep = ReadF64(block + header + 12);
    if (!std::isfinite(lonStep) || !std::isfinite(latStep) || lonStep == 0 || latStep == 0)
        return;
    gridWidth = w;
    gridHeight = h;
    stepLon = ReadF64(block + header + 4);
    stepLat = ReadF64(block + header + 12);
    originLon = ReadF64(block + header + 20);
    originLat = ReadF64(block + header + 28);
    const int encoding = block[payload];
    // The stop flags are read once, before the costly part. A stopped load ends like a failed
    // decode, with no pixels.
    const bool stopped = (stop1 && stop1->load()) || (stop2 && stop2->load());
    if (!stopped && DecodeVectors(encoding, block, size, static_cast<size_t>(payload) + 1, tables)) {
        WritePixels();
        Convert(requestedLayout);
    }
    // Reached after success, failure and stop alike, so half-decoded vectors do not outlive the
    // call.
    ClearVectors();
}

// Fills one of the three vector arrays from the payload after its encoding byte. Encodings 0 to 4
// hold every sample directly; 5 to 9 hold a first sample and Huffman-coded differences for the
// other n - 1. False means short or broken data, and the caller then discards whatever was filled.
bool NormalMapTile::DecodeVectors(int encoding, const uint8_t* block, size_t size, size_t at,
                                  const EngineTables& tables)
{
    const size_t n = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
    const size_t width = static_cast<size_t>(gridWidth);
    PayloadReader in{block, size, at};
    // A Huffman stream of count bytes after the fixed fields.
    auto stream = [&](size_t count, std::vector<uint8_t>& bytes) {
        bytes.resize(count);
        if (!in.ok || count > static_cast<size_t>(INT32_MAX))
            return false;
        CQRTreeH tree;
        int used = 0;
        // A map of a single sample has no differences, so an empty stream succeeds without a tree.
        return count == 0 || tree.Decode(in.Rest(), in.Left(), static_cast<int>(count), bytes.data(), &used);
    };
    std::vector<uint8_t> bytes;
    switch (encoding) {
    case 0:
    case 1: {
        const bool small = encoding == 0;
        const int cBits = small ? 6 : 8, rBits = small ? 4 : 6, columns = small ? 64 : 256;
        // Checked in bits for the whole map before any are read: 289 samples of 6 + 4 bits need
        // 2890 bits, so 362 bytes.
        if (static_cast<uint64_t>(cBits + rBits) * n > static_cast<uint64_t>(in.Left()) * 8)
            return false;
        const std::vector<int16_t>& table = small ? tables.Coarse() : tables.Fine();
        CQRBits bits;
        bits.Attach(in.Rest(), in.Left());
        shortVectors.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            size_t c = bits.ReadBits(cBits), r = bits.ReadBits(rBits);
            // An entry is three 16-bit components, 6 bytes. The bit widths keep the column and row
            // below 64 and 16, or 256 and 64.
            std::memcpy(&shortVectors[3 * i], &table[3 * (c + static_cast<size_t>(columns) * r)], 6);
        }
        return true;
    }
    case 2: {
        const uint8_t* p = in.Take(3 * n);
        if (!p)
            return false;
        byteVectors.assign(reinterpret_cast<const int8_t*>(p), reinterpret_cast<const int8_t*>(p) + 3 * n);
        return true;
    }
    case 3:
    case 4: {
        const size_t floats = encoding == 3 ? 3 * n : 2 * n;
        const uint8_t* p = in.Take(4 * floats);
        if (!p)
            return false;
        floatVectors.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            if (encoding == 3) {
                for (size_t c = 0; c < 3; ++c)
                    floatVectors[3 * i + c] = ReadF32(p + 4 * (3 * i + c));
            } else {
                // This encoding stores its angles in degrees, two floats per sample.
                FromAngles(ReadF32(p + 8 * i) * kDegreesToRadians, ReadF32(p + 8 * i + 4) * kDegreesToRadians,
                           &floatVectors[3 * i]);
            }
        }
        return true;
    }
    case 5:
    case 6: {
        const bool small = encoding == 5;
        const int columns = small ? 64 : 256, rows = small ? 16 : 64;
        const int c0 = in.U8(), r0 = in.U8();
        if (c0 >= columns || r0 >= rows || !stream(2 * (n - 1), bytes))
            return false;
        std::vector<int> cr(2 * n);
        Predict<int>(cr, n, width, 2, 0, c0, [&](int from, size_t k) {
            // Columns wrap around in both directions: with 64 columns, 62 + 5 gives 3 and 1 - 3
            // gives 62. The second addition is needed because % keeps the sign of a negative sum.
            return ((from + static_cast<int8_t>(bytes[k])) % columns + columns) % columns;
        });
        // The stream holds all column differences first, so the row differences start at n - 1,
        // although cr keeps the two side by side.
        Predict<int>(cr, n, width, 2, 1, r0,
                     [&](int from, size_t k) { return from + static_cast<int8_t>(bytes[n - 1 + k]); });
        const std::vector<int16_t>& table = small ? tables.Coarse() : tables.Fine();
        shortVectors.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            // Rows do not wrap: a row outside the table is a broken map.
            if (cr[2 * i + 1] < 0 || cr[2 * i + 1] >= rows)
                return false;
            size_t entry = static_cast<size_t>(cr[2 * i] + columns * cr[2 * i + 1]);
            std::memcpy(&shortVectors[3 * i], &table[3 * entry], 6);
        }
        return true;
    }
    case 7: {
        const uint8_t* first = in.Take(4);
        if (!first)
            return false;
        // When the fourth byte is not zero, each difference takes two bytes in the stream, of
        // which the first is used.
        const size_t step = first[3] ? 2 : 1;
        if (!stream(3 * step * (n - 1), bytes))
            return false;
        byteVectors.resize(3 * n);
        for (size_t c = 0; c < 3; ++c) {
            Predict<int8_t>(byteVectors, n, width, 3, c, static_cast<int8_t>(first[c]), [&](int8_t from, size_t k) {
                // The sum wraps within a signed byte: 100 plus a stored 200 is 300, which becomes
                // 44, the same as subtracting 56.
                return static_cast<int8_t>(from + bytes[step * (c * (n - 1) + k)]);
            });
        }
        return true;
    }
    case 8:
    case 9: {
        const size_t planes = encoding == 8 ? 3 : 2;
        const uint8_t* first = in.Take(4 * planes);
        if (!first || !stream(4 * planes * (n - 1), bytes))
            return false;
        std::vector<float> values(planes * n);
        for (size_t c = 0; c < planes; ++c) {
            Predict<float>(values, n, width, planes, c, ReadF32(first + 4 * c), [&](float from, size_t k) {
                // Differences lie component by component, each a run of n - 1 floats, while values
                // keeps the components of a sample together.
                return from + ReadF32(&bytes[4 * (c * (n - 1) + k)]);
            });
        }
        floatVectors.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            if (encoding == 8)
                std::memcpy(&floatVectors[3 * i], &values[3 * i], 12);
            else
                FromAngles(values[2 * i], values[2 * i + 1], &floatVectors[3 * i]);
        }
        return true;
    }
    default:
        return false;
    }
}

void NormalMapTile::WritePixels()
{
    // The buffer's sides are powers of two. The map fills its first rows and columns, and the rest
    // stays zero.
    const int bufferW = 1 << BitWidth(gridWidth - 1);
    const int bufferH = 1 << BitWidth(gridHeight - 1);
    if (bufferW < 4 || bufferH < 4)
        return;
    format = kRGB;
    layout = kLayoutRGB888;
    width = bufferW;
    height = bufferH;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    double bounds[4];
    TileFrame frame;
    const bool frameKnown = TileBounds(level, x, y, bounds);
    if (frameKnown)
        frame.Set(bounds, 0.0);
    // Turning the vectors needs the tile's frame, so without known bounds they are written as
    // stored.
    const bool adapting = adapt && frameKnown;
    for (int row = 0; row < gridHeight; ++row) {
        for (int column = 0; column < gridWidth; ++column) {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(gridWidth) + static_cast<size_t>(column);
            float v[3];
            for (size_t c = 0; c < 3; ++c) {
                if (!byteVectors.empty())
                    v[c] = byteVectors[3 * i + c] / 127.0f;
                else if (!shortVectors.empty())
                    v[c] = shortVectors[3 * i + c] / 32767.0f;
                else
                    v[c] = floatVectors[3 * i + c];
            }
            uint8_t* p = &pixels[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 3];
            if (adapting) {
                // The sample's place as the map lays it out over the tile.
                double lat = originLat + (bounds[3] - bounds[1]) * row / gridHeight;
                // TileToLocal takes the sample's place as an offset from the tile's centre, in
                // degrees.
                double dLon = (originLon - frame.centreLon) + (bounds[2] - bounds[0]) * column / gridWidth;
                float local[3];
                frame.TileToLocal(v, dLon, lat - frame.centreLat, local);
                for (int c = 0; c < 3; ++c)
                    p[c] = Pixel((local[c] * 0.5 + 0.5) * 254);
                continue;
            }
            // All three forms land on the same scale: -1 gives 0, 0 gives 127 and 1 gives 254. A
            // byte of -128 comes to -1, which Pixel raises to 0.
            for (size_t c = 0; c < 3; ++c) {
                if (!byteVectors.empty())
                    p[c] = Pixel(byteVectors[3 * i + c] + 127);
                else if (!shortVectors.empty())
                    p[c] = Pixel(shortVectors[3 * i + c] * 127.0 / 32767.0 + 127);
                else
                    p[c] = Pixel((floatVectors[3 * i + c] * 0.5 + 0.5) * 254);
            }
        }
    }
    double centreLon = frameKnown ? frame.centreLon : originLon;
    double centreLat = frameKnown ? frame.centreLat : originLat;
    // The offsets are the tile centre's distance from the map's origin in samples, less half the
    // buffer, not half the grid. With an origin at 6.9, a centre at 7.0, steps of 0.01 and a width
    // of 32, the first is 10 - 16 = -6.
    SetTexMatrix((centreLon - originLon) / stepLon - width / 2.0, (centreLat - originLat) / stepLat - height / 2.0,
                 stepLon, stepLat);
}
