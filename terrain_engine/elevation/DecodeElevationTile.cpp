/*
 * Unpacks the elevation part of a tile block into a grid of half metres or float metres.
 * DecodeElevationTile checks the header, reads the encoding byte and sizes the one sample vector
 * that encoding uses; Decoder then carries on from the same reader position and fills it.
 * Encodings 0 to 5 store constants, packed bits or plain floats, while 6 to 11 store a first
 * sample and Huffman-coded deltas. If Decoder fails, the heights are dropped but the tile's
 * identity stays.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/CQRTreeH.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/LittleEndian.h"
#include "terrain_engine/support/PayloadReader.h"

namespace {

// Writes into vectors that the caller has already sized to n samples and does not resize them. The
// grid's width must be set as well, because the prediction uses it to find row starts.
class Decoder
{
public:
    Decoder(ElevationGrid& grid, PayloadReader& in, size_t n) : m_grid(grid), m_in(in), m_n(n) {}

    bool Run(int encoding)
    {
        switch (encoding) {
        case 0:
            return UnsignedRange(8, 256, 255);
        case 1:
            return UnsignedRange(12, 4096, 4095);
        case 2:
            // The range is a signed 16-bit number and so stays below 1 << 30: values are always
            // direct offsets here and the divisor is not used.
            return UnsignedRange(15, 1 << 30, 1);
        case 3:
            return SignedHalfMetres();
        case 4:
            return EighthMetres();
        case 5:
            return RawFloats();
        case 6:
            return PredictedRange(1, 0xFF, 256, 255);
        case 7:
            return PredictedRange(2, 0xFFFF, 4096, 4095);
        case 8:
            return PredictedOffset();
        case 9:
            return PredictedHalfMetres();
        case 10:
            return PredictedEighthMetres();
        case 11:
            return PredictedFloats();
        default:
            return false;
        }
    }

private:
    static int BitCount(int64_t d) { return d < 1 ? 0 : BitWidth(d); }
    // Keeps the low 16 bits, which lets negative heights pass through the unsigned fields: -10 m
    // read as 65526 doubles to 131052, whose low 16 bits are -20 half metres.
    static int16_t Half(int64_t metresValue) { return static_cast<int16_t>(metresValue * 2); }

    std::vector<int16_t>& Halves() { return m_grid.halfMetres; }
    std::vector<float>& Metres() { return m_grid.metres; }

    // The bits of n values must be in the payload before they are read.
    bool FitsBits(int bits) const { return static_cast<uint64_t>(bits) * m_n <= static_cast<uint64_t>(m_in.Left()) * 8; }

    // n values of bits bits each, mapped to the samples.
    template <typename T, typename Map>
    bool Packed(std::vector<T>& samples, int bits, Map map)
    {
        if (!FitsBits(bits))
            return false;
        // The packed values are the last thing in the payload, so m_in itself is not moved past
        // them.
        CQRBits reader;
        reader.Attach(m_in.Rest(), m_in.Left());
        for (T& sample : samples)
            sample = map(static_cast<int64_t>(reader.ReadBits(bits)));
        return true;
    }

    bool UnsignedRange(int maxBits, int64_t threshold, int64_t divisor)
    {
        int64_t lo = m_in.U16();
        int64_t hi = m_in.U16();
        if (!m_in.ok)
            return false;
        // The cast takes the difference modulo 65536, so a range across zero works: lo = 65526
        // (-10) and hi = 5 give 15. A range above 32767 turns negative and is treated as constant.
        int64_t d = static_cast<int16_t>(hi - lo);
        if (d <= 0) {
            std::fill(Halves().begin(), Halves().end(), Half(lo));
            return true;
        }
        bool direct = d < threshold;
        int bits = direct ? std::min(BitCount(d), maxBits) : maxBits;
        // Multiplying before dividing keeps the fraction: with d = 300 and divisor 255, v = 128
        // gives 150, where 300 / 255 first would give 128.
        return Packed(Halves(), bits, [&](int64_t v) { return Half(direct ? lo + v : lo + d * v / divisor); });
    }

    bool SignedHalfMetres()
    {
        int64_t lo = m_in.I16();
        int64_t hi = m_in.I16();
        if (!m_in.ok)
            return false;
        if (lo >= hi) {
            std::fill(Halves().begin(), Halves().end(), static_cast<int16_t>(lo));
            return true;
        }
        return Packed(Halves(), std::min(BitCount(hi - lo), 16), [&](int64_t v) { return static_cast<int16_t>(lo + v); });
    }

    bool EighthMetres()
    {
        int64_t lo = m_in.I32();
        int64_t hi = m_in.I32();
        if (!m_in.ok)
            return false;
        if (hi - lo <= 0) {
            std::fill(Metres().begin(), Metres().end(), static_cast<float>(lo / 8.0));
            return true;
        }
        // Offsets are in eighths of a metre and at most 18 bits wide, so they reach up to 262143 /
        // 8 = 32767.875 m above lo.
        return Packed(Metres(), std::min(BitCount(hi - lo), 18),
                      [&](int64_t v) { return static_cast<float>(lo / 8.0 + v / 8.0); });
    }

    bool RawFloats()
    {
        uint8_t raw = m_in.U8();
        if (!raw) {
            float value = m_in.F32();
            std::fill(Metres().begin(), Metres().end(), value);
            return m_in.ok;
        }
        const uint8_t* p = m_in.Take(4 * m_n);
        if (!p)
            return false;
        for (size_t i = 0; i < m_n; ++i)
            Metres()[i] = ReadF32(p + 4 * i);
        return true;
    }

    // The n - 1 deltas of a Huffman stream, as bytesPerDelta-byte little-endian words.
    bool Deltas(int bytesPerDelta, std::vector<uint8_t>& bytes)
    {
        // A single sample has no deltas and no stream. Returning ok also reports a failed read of
        // the header fields, which the Predicted methods leave unchecked until they call this.
        if (m_n < 2 || !m_in.ok)
            return m_in.ok;
        bytes.resize((m_n - 1) * static_cast<size_t>(bytesPerDelta));
        CQRTreeH tree;
        int used = 0;
        return tree.Decode(m_in.Rest(), m_in.Left(), static_cast<int>(bytes.size()), bytes.data(), &used);
    }

    // Applies the prediction: the left neighbour, or the one above for a row's first sample.
    template <typename T, typename Next>
    void Predict(std::vector<T>& s, T first, Next next)
    {
        // For a 2-wide grid, samples 1 and 2 both start from sample 0, and sample 3 from sample 2.
        // Delta i - 1 belongs to sample i, since the first sample has none.
        const size_t w = static_cast<size_t>(m_grid.width);
        s[0] = first;
        for (size_t i = 1; i < m_n; ++i)
            s[i] = next(s[i % w == 0 ? i - w : i - 1], i - 1);
    }

    bool PredictedRange(int s0Bytes, uint32_t mask, int64_t threshold, int64_t divisor)
    {
        int64_t lo = m_in.U16();
        int64_t hi = m_in.U16();
        uint32_t s0 = s0Bytes == 1 ? m_in.U8() : static_cast<uint16_t>(m_in.I16());
        std::vector<uint8_t> bytes;
        if (!Deltas(2, bytes))
            return false;
        std::vector<uint32_t> s(m_n);
        // Sums wrap at the mask, so a step down is stored as a large delta: with mask 0xFF, 10 +
        // 250 gives 4, a step of -6.
        Predict<uint32_t>(s, s0 & mask, [&](uint32_t from, size_t k) { return (from + ReadU16(&bytes[2 * k])) & mask; });
        int64_t d = static_cast<int16_t>(hi - lo);
        for (size_t i = 0; i < m_n; ++i)
            Halves()[i] = Half(d < threshold ? lo + s[i] : lo + d * s[i] / divisor);
        return true;
    }

    bool PredictedOffset()
    {
        int64_t lo = m_in.U16();
        m_in.Take(2);  // reserved
        uint16_t s0 = static_cast<uint16_t>(m_in.I16());
        std::vector<uint8_t> bytes;
        if (!Deltas(2, bytes))
            return false;
        std::vector<uint16_t> s(m_n);
        Predict<uint16_t>(s, s0, [&](uint16_t from, size_t k) { return static_cast<uint16_t>(from + ReadU16(&bytes[2 * k])); });
        for (size_t i = 0; i < m_n; ++i)
            Halves()[i] = Half(lo + s[i]);
        return true;
    }

    bool PredictedHalfMetres()
    {
        int32_t base = m_in.I32();
        uint16_t s0 = static_cast<uint16_t>(m_in.I16());
        bool wide = m_in.U8() != 0;
        std::vector<uint8_t> bytes;
        if (!Deltas(wide ? 4 : 2, bytes))
            return false;
        const size_t step = wide ? 4 : 2;
        std::vector<uint16_t> s(m_n);
        // The sum keeps 16 bits, so the upper half of a wide delta cannot change it and is stepped
        // over.
        Predict<uint16_t>(s, s0, [&](uint16_t from, size_t k) { return static_cast<uint16_t>(from + ReadU16(&bytes[step * k])); });
        for (size_t i = 0; i < m_n; ++i)
            Halves()[i] = static_cast<int16_t>(static_cast<uint32_t>(base) + s[i]);
        return true;
    }

    bool PredictedEighthMetres()
    {
        int64_t base = m_in.I32();
        m_in.Take(4);  // reserved
        uint32_t s0 = static_cast<uint32_t>(m_in.I32());
        bool wide = m_in.U8() != 0;
        std::vector<uint8_t> bytes;
        if (!Deltas(wide ? 4 : 2, bytes))
            return false;
        std::vector<uint32_t> s(m_n);
        Predict<uint32_t>(s, s0, [&](uint32_t from, size_t k) {
            // The sum has 32 bits, so a 16-bit delta must be sign-extended: 0xFFFD has to subtract
            // 3, not add 65533.
            uint32_t delta = wide ? ReadU32(&bytes[4 * k]) : static_cast<uint32_t>(int32_t{ReadI16(&bytes[2 * k])});
            return from + delta;
        });
        for (size_t i = 0; i < m_n; ++i)
            Metres()[i] = static_cast<float>((base + static_cast<int32_t>(s[i])) / 8.0);
        return true;
    }

    bool PredictedFloats()
    {
        float s0 = m_in.F32();
        std::vector<uint8_t> bytes;
        if (!Deltas(4, bytes))
            return false;
        Predict<float>(Metres(), s0, [&](float from, size_t k) { return from + ReadF32(&bytes[4 * k]); });
        return true;
    }

    ElevationGrid& m_grid;
    PayloadReader& m_in;
    size_t m_n;
};

}  // namespace

void DecodeElevationTile(ElevationGrid& grid, int source, int level, int x, int y, const uint8_t* block,
                         size_t size)
{
    // The identity is set before the checks, so a block refused by them still names its tile.
    grid.Reset();
    grid.source = source;
    grid.level = level;
    grid.x = x;
    grid.y = y;
    // Comparing three bytes includes the string's terminating zero. Bit 0 of the fourth byte says
    // that the block has an elevation grid.
    if (!block || size < 4 || std::memcmp(block, "ZR", 3) != 0 || !(block[3] & 0x1))
        return;
    // Each set flag bit has an 8-byte entry before the grid header, and the elevation entry comes
    // first. Flags 0x05 give two entries and a grid header at 4 + 16 = 20.
    const size_t entries = static_cast<size_t>(std::popcount(block[3]));
    const size_t header = 4 + 8 * entries;
    if (header + 36 > size)
        return;
    int32_t payload = ReadI32(block + 4);
    if (payload < 0 || static_cast<size_t>(payload) >= size)
        return;
    const int width = ReadU16(block + header);
    const int height = ReadU16(block + header + 2);
    // The product needs 64 bits: 65535 * 65535 does not fit in 32-bit int.
    const int64_t n = static_cast<int64_t>(width) * height;
    if (n == 0 || n > ElevationGrid::kMaxSamples)
        return;
    PayloadReader in{block, size, static_cast<size_t>(payload)};
    const int encoding = in.U8();
    // An unknown encoding clears the identity too, unlike a payload that fails to decode.
    if (encoding > 11) {
        grid.Reset();
        return;
    }
    grid.width = width;
    grid.height = height;
    grid.lonStep = ReadF64(block + header + 4);
    grid.latStep = ReadF64(block + header + 12);
    grid.originLon = ReadF64(block + header + 20);
    grid.originLat = ReadF64(block + header + 28);
    // Must name exactly the encodings whose Decoder methods write Metres(); the others write
    // Halves(), and the unused vector stays empty.
    const bool inMetres = encoding == 4 || encoding == 5 || encoding == 10 || encoding == 11;
    if (inMetres)
        grid.metres.resize(static_cast<size_t>(n));
    else
        grid.halfMetres.resize(static_cast<size_t>(n));
    Decoder decoder(grid, in, static_cast<size_t>(n));
    if (!decoder.Run(encoding)) {
        // A malformed payload leaves the tile known but without heights.
        grid.halfMetres.clear();
        grid.metres.clear();
        grid.width = grid.height = 0;
    }
}
