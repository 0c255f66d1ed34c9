/*
 * Turns Y, Cb, Cr and optional alpha samples into a tile payload, and makes test images to feed
 * it. Both encoders write the same start, a placement header and then a flags byte with any
 * constants, and append the samples that no constant replaces. The raw form interleaves the
 * channels pixel by pixel. The DCT form writes a colour block part, then alpha either as another
 * block part or as run lengths, with a selector byte in front. Field widths are computed from the
 * largest value present and stored ahead of the fields, so the order of writing is the format.
 */
#include "tools/terrain_package/TextureEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/HuffmanEncoder.h"

namespace {

// Bits needed to hold v: 5 gives 3, and 0 gives 0, so a field whose largest value is 0 takes no
// space at all.
int BitCount(uint64_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

void Header(ByteWriter& out, const TexturePlacement& place, const TextureSamples& image, int kind)
{
    out.U8('Z');
    out.U8('R');
    out.U8(0);
    // One width serves all four numbers. A 256 x 256 image centred at 128, 128 needs 9 bits each,
    // so the group takes 4 + 4 * 9 = 40 bits. The width itself has 4 bits, which limits the
    // numbers to 32767.
    int n = BitCount(static_cast<uint64_t>(std::max({image.width, image.height, place.cx, place.cy})));
    BitWriter bits;
    bits.Bits(static_cast<uint32_t>(n), 4);
    for (int v : {image.width, image.height, place.cx, place.cy})
        bits.Bits(static_cast<uint32_t>(v), n);
    out.Append(bits.bytes);
    out.U8(static_cast<uint8_t>(place.shiftX));
    out.U8(static_cast<uint8_t>(place.shiftY));
    // The sign tells the two layouts apart: a negative first float stands for both sizes, a
    // positive one is followed by the height. Texel sizes must therefore be positive.
    if (place.texelWidth == place.texelHeight) {
        out.F32(-place.texelWidth);
    } else {
        out.F32(place.texelWidth);
        out.F32(place.texelHeight);
    }
    out.U8(static_cast<uint32_t>(kind));
}

// Flags byte and the constants that follow it.
void Constants(ByteWriter& out, const TextureSamples& image, const uint8_t* colour, const uint8_t* alpha)
{
    // Bit 0 is set in every payload and bit 1 marks an image with alpha; bits 2 and 3 announce the
    // constants, colour before alpha. An image with alpha and a constant colour gives 3 + 4 = 7.
    out.U8((image.alpha ? 3 : 1) | (colour ? 4 : 0) | (alpha ? 8 : 0));
    for (int c = 0; colour && c < 3; ++c)
        out.U8(colour[c]);
    if (alpha)
        out.U8(*alpha);
}

// Natural index (8 row + column) of each zigzag position.
std::array<int, 64> ZigzagOrder()
{
    std::array<int, 64> order{};
    int s = 0;
    for (int d = 0; d < 15; ++d) {
        int lo = std::max(0, d - 7);
        int hi = std::min(d, 7);
        for (int k = 0; k <= hi - lo; ++k) {
            // Even diagonals run from the bottom row up and odd ones from the top row down, so the
            // order starts 0, 1, 8, 16, 9, 2.
            int row = d % 2 == 0 ? hi - k : lo + k;
            order[static_cast<size_t>(s++)] = 8 * row + (d - row);
        }
    }
    return order;
}

// The divisor depends only on the diagonal u + v, which is at most 14, the last column. type must
// be 0 to 3; larger divisors turn more coefficients into zeros.
int Quant(int type, int u, int v)
{
    static const int byDistance[4][15] = {
        {1, 10, 32, 40, 60, 80, 90, 100, 120, 140, 160, 160, 160, 160, 160},
        {1, 8, 16, 20, 32, 40, 48, 60, 68, 72, 80, 84, 88, 92, 100},
        {1, 6, 8, 10, 16, 20, 24, 30, 34, 36, 40, 42, 44, 46, 50},
        {1, 4, 6, 8, 10, 12, 14, 16, 16, 16, 16, 16, 16, 16, 16},
    };
    return byDistance[type][u + v];
}

// The 8 x 8 values of one channel of a block, the image edge replicated.
std::array<int, 64> BlockValues(const TextureSamples& image, int bx, int by, int channel)
{
    std::array<int, 64> values{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Clamping repeats the last column and row, so a width of 10 fills columns 2 to 7 of
            // its second block with column 9.
            int i = std::min(8 * bx + x, image.width - 1);
            int j = std::min(8 * by + y, image.height - 1);
            values[static_cast<size_t>(8 * y + x)] = image.At(i, j, channel);
        }
    }
    return values;
}

// DC byte and coefficient entries of one block of one channel.
uint8_t EncodeBlock(const std::array<int, 64>& f, int type, std::vector<uint8_t>& stream)
{
    static const std::array<int, 64> order = ZigzagOrder();
    double mean = 0;
    for (int v : f)
        mean += v;
    auto dc = static_cast<uint8_t>(std::lround(mean / 64));
    int coefficients[64] = {};
    int last = 0;
    for (int s = 1; s < 64; ++s) {
        int u = order[static_cast<size_t>(s)] / 8;
        int v = order[static_cast<size_t>(s)] % 8;
        double sum = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                sum += f[static_cast<size_t>(8 * y + x)] * std::cos((2 * y + 1) * u * M_PI / 16)
                       * std::cos((2 * x + 1) * v * M_PI / 16);
        }
        // The usual 1/4 of an orthonormal 8 x 8 DCT is not applied, so values are four times that
        // size before the division.
        double a = (u ? 1.0 : M_SQRT1_2) * (v ? 1.0 : M_SQRT1_2);
        coefficients[s] = static_cast<int>(std::lround(a * sum / Quant(type, u, v)));
        if (coefficients[s] != 0)
            last = s;
    }
    // A block with no coefficient left still gets one entry, an end mark with value 0, so that the
    // stream keeps an end for every block that is not written as flat.
    if (last == 0) {
        stream.push_back(0x80);
        stream.push_back(0);
        return dc;
    }
    int zeros = 0;
    for (int s = 1; s <= last; ++s) {
        if (coefficients[s] == 0) {
            ++zeros;
            continue;
        }
        int value = std::clamp(coefficients[s], -32768, 32767);
        // At most 62 zeros can precede a coefficient, so the count fits the low six bits and
        // leaves 0x80 for the block's last entry and 0x40 for a two-byte value, low byte first.
        // Coefficients 5, 0, 0, -3 give the bytes 00 05 82 FD.
        uint8_t end = s == last ? 0x80 : 0;
        if (value >= -128 && value <= 127) {
            stream.push_back(static_cast<uint8_t>(end | zeros));
            stream.push_back(static_cast<uint8_t>(value));
        } else {
            stream.push_back(static_cast<uint8_t>(end | 0x40 | zeros));
            stream.push_back(static_cast<uint8_t>(value & 0xFF));
            stream.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
        zeros = 0;
    }
    return dc;
}

// The channels share one flag per block, so a single varying channel makes the whole block count
// as not uniform.
bool Uniform(const TextureSamples& image, int bx, int by, const std::vector<int>& channels)
{
    for (int channel : channels) {
        std::array<int, 64> f = BlockValues(image, bx, by, channel);
        if (std::any_of(f.begin(), f.end(), [&](int v) { return v != f[0]; }))
            return false;
    }
    return true;
}

// Decoder byte, block flags, stream header, DC bytes and streams of a block part.
void BlockPart(ByteWriter& out, const TextureSamples& image, const DctOptions& options,
               const std::vector<int>& channels)
{
    const int columns = (image.width + 7) / 8;
    const int blocks = columns * ((image.height + 7) / 8);
    std::vector<uint8_t> flags(static_cast<size_t>((blocks + 7) / 8), 0);
    std::vector<uint8_t> dcBytes;
    std::vector<std::vector<uint8_t>> streams(channels.size());
    bool anyFlat = false;
    for (int b = 0; b < blocks; ++b) {
        int bx = b % columns;
        int by = b / columns;
        bool flat = options.flatBlocks && Uniform(image, bx, by, channels);
        anyFlat = anyFlat || flat;
        // A set bit means the block has coefficient entries, lowest bit first: block 10 is bit 2
        // of byte 1.
        if (!flat)
            flags[static_cast<size_t>(b / 8)] |= static_cast<uint8_t>(1 << (b % 8));
        for (size_t c = 0; c < channels.size(); ++c) {
            std::array<int, 64> f = BlockValues(image, bx, by, channels[c]);
            std::vector<uint8_t> ignored;
            // DC bytes are interleaved by channel within each block, while each channel has its
            // own coefficient stream. A flat block's end entry goes into a discarded buffer, since
            // its clear flag already says that nothing follows.
            dcBytes.push_back(EncodeBlock(f, options.quantisation, flat ? ignored : streams[c]));
        }
    }
    out.U8(static_cast<uint32_t>(options.quantisation << 4 | (anyFlat ? 1 : 0)));
    // The flag bytes are present only when the low bit of the byte before them is set; otherwise
    // every block has entries.
    if (anyFlat)
        out.Append(flags);
    size_t longest = 0;
    for (const auto& s : streams)
        longest = std::max(longest, s.size());
    // Stream lengths of 300, 40 and 40 need 9 bits each. When all blocks are flat, the width is 0
    // and the lengths take no bits.
    int n = BitCount(longest);
    BitWriter header;
    header.Bits(static_cast<uint32_t>(n), 5);
    header.Bits(0, channels.size() == 3 ? 3 : 1);
    for (const auto& s : streams)
        header.Bit(options.huffman && !s.empty());
    // These are the lengths before Huffman coding, not the number of bytes that follow. An empty
    // stream has its Huffman bit clear and adds nothing.
    for (const auto& s : streams)
        header.Bits(static_cast<uint32_t>(s.size()), n);
    out.Append(header.bytes);
    out.Append(dcBytes);
    for (const auto& s : streams)
        out.Append(options.huffman && !s.empty() ? EncodeHuffman(s) : s);
}

// Kinds of the items of a sequence: repeat (true) where an item equals the one
// before; the first item repeats when the second equals it.
template <typename Same>
std::vector<std::pair<bool, int>> Runs(int count, Same same)
{
    std::vector<std::pair<bool, int>> runs;
    for (int i = 0; i < count; ++i) {
        bool repeat = i == 0 ? count > 1 && same(1) : same(i);
        if (!runs.empty() && runs.back().first == repeat)
            ++runs.back().second;
        else
            runs.push_back({repeat, 1});
    }
    return runs;
}

void RunLengthAlpha(ByteWriter& out, const TextureSamples& image)
{
    // A run is at least 1 long and is stored as length - 1, so a width of 16 needs 4 bits and a
    // width of 1 needs none.
    const int bh = BitCount(static_cast<uint64_t>(image.height - 1));
    const int bw = BitCount(static_cast<uint64_t>(image.width - 1));
    auto alpha = [&](int i, int j) { return image.At(i, j, 3); };
    auto sameRow = [&](int j) {
        for (int i = 0; i < image.width; ++i) {
            if (alpha(i, j) != alpha(i, j - 1))
                return false;
        }
        return true;
    };
    BitWriter rows, pixels;
    std::vector<uint8_t> literals;
    auto codeRow = [&](int j) {
        auto runs = Runs(image.width, [&](int i) { return alpha(i, j) == alpha(i - 1, j); });
        pixels.Bit(runs.front().first ? 0 : 1);
        int i = 0;
        for (auto [repeat, length] : runs) {
            pixels.Bits(static_cast<uint32_t>(length - 1), bw);
            // A repeat run takes its value from the left, or from one literal at the row's start.
            for (int k = 0; k < (repeat ? (i == 0 ? 1 : 0) : length); ++k)
                literals.push_back(alpha(i + k, j));
            i += length;
        }
    };
    auto rowRuns = Runs(image.height, sameRow);
    rows.Bit(rowRuns.front().first ? 0 : 1);
    int j = 0;
    for (auto [repeat, length] : rowRuns) {
        rows.Bits(static_cast<uint32_t>(length - 1), bh);
        for (int k = 0; k < length; ++k) {
            // A row in a repeat run is a copy of the one above and is left out, except row 0,
            // which has nothing above it to copy.
            if (!repeat || j + k == 0)
                codeRow(j + k);
        }
        j += length;
    }
    // Selects run-length alpha; EncodeDctTexture writes 1 here for DCT alpha. The two 24-bit
    // lengths let a reader find where the pixel runs and the literals begin.
    out.U8(0);
    for (size_t length : {rows.bytes.size(), pixels.bytes.size()}) {
        out.U16(static_cast<uint32_t>(length));
        out.U8(static_cast<uint32_t>(length >> 16));
    }
    out.Append(rows.bytes);
    out.Append(pixels.bytes);
    out.Append(literals);
}

}  // namespace

TextureSamples RampTexture(int width, int height, int base, bool alpha)
{
    TextureSamples image{width, height, alpha, {}};
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Luma stops at 235, the top of the video range, and chroma 128 keeps the ramp grey.
            image.samples.push_back(static_cast<uint8_t>(std::min(base + i + j, 235)));
            image.samples.push_back(128);
            image.samples.push_back(128);
            if (alpha)
                image.samples.push_back(static_cast<uint8_t>(i < width / 2 ? 255 : 4 * j));
        }
    }
    return image;
}

TextureSamples CheckerTexture(int width, int height, int cell, const uint8_t first[3], const uint8_t second[3])
{
    TextureSamples image{width, height, false, {}};
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const uint8_t* c = (i / cell + j / cell) % 2 == 0 ? first : second;
            image.samples.insert(image.samples.end(), c, c + 3);
        }
    }
    return image;
}

void SampleToRgb(const uint8_t ycc[3], uint8_t rgb[3])
{
    // Video-range BT.601: 1.164 (Y - 16) plus the chroma terms, in 8.8 fixed point, rounded.
    int c = 298 * (ycc[0] - 16) + 128;
    int cb = ycc[1] - 128;
    int cr = ycc[2] - 128;
    int values[3] = {c + 409 * cr, c - 100 * cb - 208 * cr, c + 516 * cb};
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<uint8_t>(std::clamp(values[k] >> 8, 0, 255));
}

std::vector<uint8_t> EncodeRawTexture(const TexturePlacement& place, const TextureSamples& image,
                                      const uint8_t* constantColour, const uint8_t* constantAlpha)
{
    ByteWriter out;
    Header(out, place, image, 0);
    Constants(out, image, constantColour, constantAlpha);
    for (int j = 0; j < image.height; ++j) {
        for (int i = 0; i < image.width; ++i) {
            // A constant leaves its channels out of every pixel, so with both constants the
            // payload ends after the flags and constants.
            for (int c = 0; c < 3 && !constantColour; ++c)
                out.U8(image.At(i, j, c));
            if (image.alpha && !constantAlpha)
                out.U8(image.At(i, j, 3));
        }
    }
    return out.bytes;
}

std::vector<uint8_t> EncodeDctTexture(const TexturePlacement& place, const TextureSamples& image,
                                      const DctOptions& options, const uint8_t* constantColour,
                                      const uint8_t* constantAlpha)
{
    ByteWriter out;
    Header(out, place, image, 1);
    Constants(out, image, constantColour, constantAlpha);
    if (!constantColour)
        BlockPart(out, image, options, {0, 1, 2});
    // Alpha follows colour, and a constant alpha omits the selector byte as well as the data.
    if (image.alpha && !constantAlpha) {
        if (options.dctAlpha) {
            out.U8(1);
            BlockPart(out, image, options, {3});
        } else {
            RunLengthAlpha(out, image);
        }
    }
    return out.bytes;
}
