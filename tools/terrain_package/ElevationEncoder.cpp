#include "tools/terrain_package/ElevationEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/HuffmanEncoder.h"

namespace {

std::vector<int64_t> Quantise(const std::vector<double>& metres, double unitsPerMetre)
{
    std::vector<int64_t> q;
    q.reserve(metres.size());
    for (double m : metres)
        q.push_back(std::llround(m * unitsPerMetre));
    return q;
}

int Bits(int64_t range)
{
    int bits = 0;
    while (range > 0) {
        ++bits;
        range >>= 1;
    }
    return bits;
}

// Maps q - lo onto 0..levels when the range is too wide for direct values.
int64_t Scaled(int64_t value, int64_t lo, int64_t range, int64_t levels, int64_t threshold)
{
    if (range < threshold)
        return value - lo;
    return std::llround(static_cast<double>(value - lo) * static_cast<double>(levels) / static_cast<double>(range));
}

// The index each sample is predicted from: the left one, or above for a row's first.
size_t Predictor(size_t index, int width)
{
    return index % static_cast<size_t>(width) == 0 ? index - static_cast<size_t>(width) : index - 1;
}

// Integer deltas of the series, mask-wrapped, as bytesPerDelta little-endian bytes.
std::vector<uint8_t> DeltaBytes(const std::vector<int64_t>& series, int width, int bytesPerDelta, uint64_t mask)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < series.size(); ++i) {
        uint64_t delta = static_cast<uint64_t>(series[i] - series[Predictor(i, width)]) & mask;
        // Sign-extend a 16-bit delta written in 32 bits, so it reads as the same value.
        if (bytesPerDelta == 4 && mask == 0xFFFF && (delta & 0x8000))
            delta |= 0xFFFF0000u;
        for (int b = 0; b < bytesPerDelta; ++b)
            bytes.push_back(static_cast<uint8_t>(delta >> (8 * b)));
    }
    return bytes;
}

// The values less their minimum, which is written to *lo.
std::vector<int64_t> Offsets(const std::vector<int64_t>& q, int64_t* lo)
{
    *lo = *std::min_element(q.begin(), q.end());
    std::vector<int64_t> s;
    for (int64_t value : q)
        s.push_back(value - *lo);
    return s;
}

void BitPacked(ByteWriter& out, const std::vector<int64_t>& values, int bits)
{
    BitWriter packed;
    for (int64_t v : values)
        packed.Bits(static_cast<uint32_t>(v), bits);
    out.Append(packed.bytes);
}

void Stream(ByteWriter& out, const std::vector<uint8_t>& deltas)
{
    if (!deltas.empty())
        out.Append(EncodeHuffman(deltas));
}

void UnsignedRange(ByteWriter& out, int encoding, const std::vector<int64_t>& q)
{
    static const int maxBits[] = {8, 12, 15};
    static const int64_t threshold[] = {256, 4096, 1 << 30};
    int64_t lo = *std::min_element(q.begin(), q.end());
    int64_t hi = *std::max_element(q.begin(), q.end());
    out.U16(static_cast<uint32_t>(lo));
    out.U16(static_cast<uint32_t>(hi));
    int64_t d = hi - lo;
    if (d <= 0)
        return;
    int bits = std::min(Bits(d), maxBits[encoding]);
    std::vector<int64_t> v;
    for (int64_t value : q)
        v.push_back(Scaled(value, lo, d, threshold[encoding] - 1, threshold[encoding]));
    BitPacked(out, v, bits);
}

}  // namespace

std::vector<uint8_t> EncodeElevationPayload(int encoding, int width, const std::vector<double>& metres,
                                            bool wide)
{
    ByteWriter out;
    out.U8(static_cast<uint32_t>(encoding));
    switch (encoding) {
    case 0:
    case 1:
    case 2:
        UnsignedRange(out, encoding, Quantise(metres, 1.0));
        break;
    case 3:
    case 4: {
        // half metres in int16 bounds, or eighths of a metre in int32 bounds
        int64_t lo = 0;
        std::vector<int64_t> v = Offsets(Quantise(metres, encoding == 3 ? 2.0 : 8.0), &lo);
        int64_t hi = lo + *std::max_element(v.begin(), v.end());
        if (encoding == 3) {
            out.I16(static_cast<int32_t>(lo));
            out.I16(static_cast<int32_t>(hi));
        } else {
            out.I32(static_cast<int32_t>(lo));
            out.I32(static_cast<int32_t>(hi));
        }
        if (hi > lo)
            BitPacked(out, v, Bits(hi - lo));
        break;
    }
    case 5: {
        bool constant = std::all_of(metres.begin(), metres.end(), [&](double m) { return m == metres[0]; });
        out.U8(constant ? 0 : 1);
        for (size_t i = 0; i < (constant ? 1 : metres.size()); ++i)
            out.F32(static_cast<float>(metres[i]));
        break;
    }
    case 6:
    case 7: {
        std::vector<int64_t> q = Quantise(metres, 1.0);
        int64_t lo = *std::min_element(q.begin(), q.end());
        int64_t hi = *std::max_element(q.begin(), q.end());
        int64_t levels = encoding == 6 ? 255 : 4095;
        std::vector<int64_t> s;
        for (int64_t value : q)
            s.push_back(Scaled(value, lo, hi - lo, levels, levels + 1));
        out.U16(static_cast<uint32_t>(lo));
        out.U16(static_cast<uint32_t>(hi));
        if (encoding == 6)
            out.U8(static_cast<uint32_t>(s[0]));
        else
            out.I16(static_cast<int32_t>(s[0]));
        Stream(out, DeltaBytes(s, width, 2, encoding == 6 ? 0xFF : 0xFFFF));
        break;
    }
    case 8: {
        int64_t lo = 0;
        std::vector<int64_t> s = Offsets(Quantise(metres, 1.0), &lo);
        out.U16(static_cast<uint32_t>(lo));
        out.U16(0xBEEF);  // reserved
        out.I16(static_cast<int32_t>(s[0]));
        Stream(out, DeltaBytes(s, width, 2, 0xFFFF));
        break;
    }
    case 9: {
        int64_t base = 0;
        std::vector<int64_t> s = Offsets(Quantise(metres, 2.0), &base);
        out.I32(static_cast<int32_t>(base));
        out.I16(static_cast<int32_t>(s[0]));
        out.U8(wide ? 1 : 0);
        Stream(out, DeltaBytes(s, width, wide ? 4 : 2, 0xFFFF));
        break;
    }
    case 10: {
        int64_t base = 0;
        std::vector<int64_t> s = Offsets(Quantise(metres, 8.0), &base);
        out.I32(static_cast<int32_t>(base));
        out.U32(0xDEADBEEF);  // reserved
        out.I32(static_cast<int32_t>(s[0]));
        out.U8(wide ? 1 : 0);
        Stream(out, DeltaBytes(s, width, wide ? 4 : 2, wide ? 0xFFFFFFFFu : 0xFFFF));
        break;
    }
    case 11: {
        // Deltas are taken against the values a reader rebuilds, so rounding never drifts.
        std::vector<float> rebuilt(metres.size());
        rebuilt[0] = static_cast<float>(metres[0]);
        out.F32(rebuilt[0]);
        std::vector<uint8_t> deltas;
        for (size_t i = 1; i < metres.size(); ++i) {
            float from = rebuilt[Predictor(i, width)];
            float delta = static_cast<float>(metres[i]) - from;
            rebuilt[i] = from + delta;
            auto bits = std::bit_cast<uint32_t>(delta);
            for (int b = 0; b < 4; ++b)
                deltas.push_back(static_cast<uint8_t>(bits >> (8 * b)));
        }
        Stream(out, deltas);
        break;
    }
    default:
        break;
    }
    return out.bytes;
}

std::vector<uint8_t> EncodeTileBlock(const TileBlock& block)
{
    const std::vector<uint8_t>* payloads[3] = {&block.elevation, &block.normalMap, &block.mesh};
    uint8_t flags = block.extraFlags;
    for (int bit = 0; bit < 3; ++bit) {
        if (!payloads[bit]->empty())
            flags |= static_cast<uint8_t>(1 << bit);
    }
    const int entries = std::popcount(static_cast<unsigned>(flags));
    size_t at = 4 + 8 * static_cast<size_t>(entries) + ((flags & 0x3) ? 36 : 0) + block.meshHeader.size();
    ByteWriter out;
    out.U8('Z');
    out.U8('R');
    out.U8(0);
    out.U8(flags);
    for (int bit = 0; bit < 8; ++bit) {
        if (!(flags & (1 << bit)))
            continue;
        // Entries of the bits without a payload point past the block's end.
        bool present = bit < 3 && !payloads[bit]->empty();
        out.U32(static_cast<uint32_t>(present ? at : 0x7FFFFFF0));
        out.U32(0x12345678);  // not read
        if (present)
            at += payloads[bit]->size();
    }
    if (flags & 0x3) {
        out.U16(static_cast<uint32_t>(block.grid.width));
        out.U16(static_cast<uint32_t>(block.grid.height));
        out.F64(block.grid.lonStep);
        out.F64(block.grid.latStep);
        out.F64(block.grid.originLon);
        out.F64(block.grid.originLat);
    }
    out.Append(block.meshHeader);
    for (const auto* payload : payloads)
        out.Append(*payload);
    return out.bytes;
}

std::vector<uint8_t> EncodeElevationBlock(const GridGeometry& grid, const std::vector<uint8_t>& payload,
                                          uint8_t contentFlags)
{
    TileBlock block;
    block.grid = grid;
    block.elevation = payload;
    block.extraFlags = static_cast<uint8_t>(contentFlags & ~1u);
    return EncodeTileBlock(block);
}

double ElevationPrecision(int encoding, const std::vector<double>& metres)
{
    double range = *std::max_element(metres.begin(), metres.end()) - *std::min_element(metres.begin(), metres.end());
    switch (encoding) {
    case 0:
    case 6:
        return 0.5 + (range + 1 >= 256 ? (range + 1) / 255.0 : 0.0);
    case 1:
    case 7:
        return 0.5 + (range + 1 >= 4096 ? (range + 1) / 4095.0 : 0.0);
    case 2:
    case 8:
        return 0.5;
    case 3:
    case 9:
        return 0.25;
    case 4:
    case 10:
        return 0.0625;
    default:
        return 1e-3;
    }
}
