#include "terrain_engine/codec/DctDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// cos((2x + 1) u pi / 16), built once for the process (thread-safe first use).
struct CosineTable {
    double c[8][8];
    CosineTable()
    {
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x)
                c[u][x] = std::cos((2 * x + 1) * u * M_PI / 16.0);
        }
    }
};

const CosineTable& Cosines()
{
    static const CosineTable table;
    return table;
}

constexpr int kQuantByDistance[4][15] = {
    {1, 10, 32, 40, 60, 80, 90, 100, 120, 140, 160, 160, 160, 160, 160},
    {1, 8, 16, 20, 32, 40, 48, 60, 68, 72, 80, 84, 88, 92, 100},
    {1, 6, 8, 10, 16, 20, 24, 30, 34, 36, 40, 42, 44, 46, 50},
    {1, 4, 6, 8, 10, 12, 14, 16, 16, 16, 16, 16, 16, 16, 16},
};

struct QuantTables {
    int32_t t[4][64];
    constexpr QuantTables() : t()
    {
        for (int type = 0; type < 4; ++type) {
            for (int n = 0; n < 64; ++n)
                t[type][n] = kQuantByDistance[type][n / 8 + n % 8];
        }
    }
};
constexpr QuantTables kQuant;

int32_t RoundBasis(double b)
{
    return b >= 0 ? static_cast<int32_t>(1024.0 * b + 0.5) : -static_cast<int32_t>(-1024.0 * b + 0.5);
}

uint8_t Clamp(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

const uint8_t DctDecoder::kZigzag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

DctDecoder::DctDecoder()
{
    Cosines();
}

const int32_t* DctDecoder::QuantisationTable(int type)
{
    return type >= 0 && type <= 3 ? kQuant.t[type] : nullptr;
}

bool DctDecoder::Init(int type)
{
    Reset();
    if (type < 0 || type > 3)
        return false;
    m_type = type;
    m_quant = QuantisationTable(type);
    const CosineTable& cos = Cosines();
    const double c0 = 0.7071067811865476;
    m_basis.assign(64 * 64, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int p = 8 * y + x;
            for (int u = 0; u < 8; ++u) {
                for (int v = 0; v < 8; ++v) {
                    int n = 8 * u + v;
                    double b = (u ? 1.0 : c0) * (v ? 1.0 : c0) * cos.c[u][y] * cos.c[v][x];
                    m_basis[static_cast<size_t>(64 * p + kZigzag[n])] = RoundBasis(b) * m_quant[n];
                }
            }
        }
    }
    return true;
}

void DctDecoder::Reset()
{
    m_basis.clear();
    m_basis.shrink_to_fit();
    m_type = -1;
    m_quant = nullptr;
}

void DctDecoder::ChannelValues(int32_t* c, int count, int64_t values[64]) const
{
    count = std::clamp(count, 0, 64);
    if (count > 0)
        c[0] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{c[0]} * 32, INT32_MIN, INT32_MAX));
    for (int p = 0; p < 64; ++p) {
        const int32_t* row = &m_basis[static_cast<size_t>(64 * p)];
        int64_t sum = 0;
        for (int s = 0; s < count; ++s) {
            if (c[s])
                sum += int64_t{c[s]} * row[s];
        }
        values[p] = sum >> 14;
    }
}

void DctDecoder::DecodeColour(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount,
                              uint8_t* output, int pixelBytes, int extra, uint8_t alpha) const
{
    if (!IsSetUp())
        return;
    int64_t Y[64], Cb[64], Cr[64];
    ChannelValues(y, yCount, Y);
    ChannelValues(cb, cbCount, Cb);
    ChannelValues(cr, crCount, Cr);
    for (int row = 0; row < 8; ++row) {
        uint8_t* pixel = output + static_cast<std::ptrdiff_t>(row) * (8 * pixelBytes + extra);
        for (int x = 0; x < 8; ++x, pixel += pixelBytes) {
            int p = 8 * row + x;
            // ITU-R BT.601, video range, in fixed point.
            int64_t c = 298 * Y[p] - 4640;
            pixel[0] = Clamp((c + 409 * (Cr[p] - 128)) >> 8);
            pixel[1] = Clamp((c - 100 * (Cb[p] - 128) - 208 * (Cr[p] - 128)) >> 8);
            pixel[2] = Clamp((c + 516 * (Cb[p] - 128)) >> 8);
            if (pixelBytes == 4)
                pixel[3] = alpha;
        }
    }
}

void DctDecoder::DecodeBlockRGB(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount,
                                uint8_t* output, int extra) const
{
    DecodeColour(y, yCount, cb, cbCount, cr, crCount, output, 3, extra, 0);
}

void DctDecoder::DecodeBlockRGBA(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount,
                                 uint8_t* output, int extra, uint8_t alpha) const
{
    DecodeColour(y, yCount, cb, cbCount, cr, crCount, output, 4, extra, alpha);
}

void DctDecoder::DecodeBlockGray(int32_t* coefficients, int count, uint8_t* output, int extra) const
{
    if (!IsSetUp())
        return;
    int64_t values[64];
    ChannelValues(coefficients, count, values);
    for (int row = 0; row < 8; ++row) {
        uint8_t* pixel = output + static_cast<std::ptrdiff_t>(row) * (32 + extra);
        for (int x = 0; x < 8; ++x)
            pixel[4 * x + 3] = Clamp(values[8 * row + x]);
    }
}
