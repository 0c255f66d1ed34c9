#include "terrain_engine/codec/DctDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The transform and the colour conversion are also built for AVX2, chosen at
// load time on processors that have it: eight floats a step instead of four.
// AVX2 without FMA rounds every float as the plain build does, so the pixels
// are the same on every processor. Not under the race detector, whose
// runtime is not ready when the loader makes that choice.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define DECODER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DECODER_CLONES
#endif

// Where AVX2 can be asked for, the exact sums themselves run in 16-bit
// halves, a pair of coefficients at a time.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DECODER_PAIRED_SUMS
#endif

namespace {

// cos((2x + 1) u pi / 16), built once for the process (thread-safe first use).
struct CosineTable {
    float c[8][8];
    CosineTable()
    {
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x)
                c[u][x] = static_cast<float>(std::cos((2 * x + 1) * u * M_PI / 16.0));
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

// Natural index (8 u + v) of each zigzag position, and the rows and columns
// of the coefficient matrix that the first s + 1 positions reach.
struct NaturalOrder {
    uint8_t n[64];
    uint8_t rows[64];
    uint8_t columns[64];
    constexpr explicit NaturalOrder(const uint8_t (&zigzag)[64]) : n(), rows(), columns()
    {
        for (int i = 0; i < 64; ++i)
            n[zigzag[i]] = static_cast<uint8_t>(i);
        int r = 0, c = 0;
        for (int s = 0; s < 64; ++s) {
            r = std::max(r, n[s] / 8 + 1);
            c = std::max(c, n[s] % 8 + 1);
            rows[s] = static_cast<uint8_t>(r);
            columns[s] = static_cast<uint8_t>(c);
        }
    }
};

// The inverse transform of the coefficients in the first rows and columns of
// f (the rest zero), in the first pass over Width >= columns columns at once.
// Inlined into each build of its caller, so that it takes the caller's.
template <int Width>
[[gnu::always_inline]] inline void InverseTransform(const float (&f)[8][8], int rows, int columns,
                                                    const float (&cos)[8][8], float out[64])
{
    // Columns: pixel rows y and 7 - y share the even frequencies' sum and
    // differ in the sign of the odd ones'.
    alignas(16) float t[8][Width];
    for (int y = 0; y < 4; ++y) {
        float even[Width] = {}, odd[Width] = {};
        for (int u = 0; u < rows; u += 2) {
            for (int v = 0; v < Width; ++v)
                even[v] += cos[u][y] * f[u][v];
        }
        for (int u = 1; u < rows; u += 2) {
            for (int v = 0; v < Width; ++v)
                odd[v] += cos[u][y] * f[u][v];
        }
        for (int v = 0; v < Width; ++v) {
            t[y][v] = even[v] + odd[v];
            t[7 - y][v] = even[v] - odd[v];
        }
    }
    // Rows, the same way across the columns x and 7 - x.
    for (int y = 0; y < 8; ++y) {
        float even[4] = {}, odd[4] = {};
        for (int v = 0; v < columns; v += 2) {
            for (int x = 0; x < 4; ++x)
                even[x] += t[y][v] * cos[v][x];
        }
        for (int v = 1; v < columns; v += 2) {
            for (int x = 0; x < 4; ++x)
                odd[x] += t[y][v] * cos[v][x];
        }
        for (int x = 0; x < 4; ++x) {
            out[8 * y + x] = even[x] + odd[x];
            out[8 * y + 7 - x] = even[x] - odd[x];
        }
    }
}

#ifdef DECODER_PAIRED_SUMS
bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// The channel values of the 64 pixels from the sums over pairs of zigzag
// positions: `pairs` holds for each pair and pixel the two rounded cosine
// products, `halves` the two dequantised coefficients. Every term is below
// 2^15 x 2^10 in size, so 64 of them sum exactly in 32 bits.
__attribute__((target("avx2"))) void PairedSums(const int16_t* pairs, const int16_t* halves, int pairCount,
                                                int32_t values[64])
{
    __m256i sums[8];
    for (__m256i& sum : sums)
        sum = _mm256_setzero_si256();
    for (int k = 0; k < pairCount; ++k) {
        int32_t pair;
        std::memcpy(&pair, halves + 2 * k, sizeof pair);
        const __m256i coefficients = _mm256_set1_epi32(pair);
        const int16_t* products = pairs + 128 * k;
        for (int j = 0; j < 8; ++j) {
            const __m256i basis = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(products + 16 * j));
            sums[j] = _mm256_add_epi32(sums[j], _mm256_madd_epi16(coefficients, basis));
        }
    }
    const __m256i low = _mm256_set1_epi32(-DctDecoder::kValueBound);
    const __m256i high = _mm256_set1_epi32(DctDecoder::kValueBound - 1);
    for (int j = 0; j < 8; ++j) {
        const __m256i value = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sums[j], 14), low), high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + 8 * j), value);
    }
}
#endif

int32_t RoundBasis(double b)
{
    return b >= 0 ? static_cast<int32_t>(b + 0.5) : -static_cast<int32_t>(-b + 0.5);
}

int32_t Clamp255(int32_t v)
{
    return std::clamp(v, 0, 255);
}

}  // namespace

const uint8_t DctDecoder::kZigzag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

namespace {

const NaturalOrder& Natural()
{
    static const NaturalOrder order(DctDecoder::kZigzag);
    return order;
}

}  // namespace

DctDecoder::DctDecoder()
{
    Cosines();
    Natural();
}

const int32_t* DctDecoder::QuantisationTable(int type)
{
    return type >= 0 && type <= 3 ? kQuant.t[type] : nullptr;
}

bool DctDecoder::Init(int type, bool pairedSums)
{
    Reset();
    if (type < 0 || type > 3)
        return false;
    m_type = type;
    m_quant = QuantisationTable(type);
    const double c0 = 0.7071067811865476;
    m_basis.assign(64 * 64, 0);
#ifdef DECODER_PAIRED_SUMS
    if (pairedSums && HasAvx2())
        m_pairs.assign(64 * 64, 0);
#else
    (void)pairedSums;
#endif
    for (int n = 0; n < 64; ++n) {
        const int u = n / 8, v = n % 8, s = kZigzag[n];
        const double cu = u ? 1.0 : c0, cv = v ? 1.0 : c0;
        double rounding = 0;
        for (int p = 0; p < 64; ++p) {
            const double b = 1024.0 * cu * cv * std::cos((2 * (p / 8) + 1) * u * M_PI / 16.0)
                             * std::cos((2 * (p % 8) + 1) * v * M_PI / 16.0);
            const int32_t rounded = RoundBasis(b);
            m_basis[static_cast<size_t>(64 * p + s)] = rounded * m_quant[n];
            if (!m_pairs.empty())
                m_pairs[static_cast<size_t>(128 * (s / 2) + 2 * p + s % 2)] = static_cast<int16_t>(rounded);
            rounding = std::max(rounding, std::fabs(rounded - b));
        }
        // Each pass of the transform takes a factor 1/4 of the channel's
        // scale: a DC entry of 32 m (scaled in place) gives m at every pixel.
        m_size[s] = static_cast<uint32_t>(m_quant[n]);
        m_dequant[s] = static_cast<float>(m_quant[n] * cu * cv / 16.0);
        m_rounding[s] = static_cast<uint32_t>(std::ceil(rounding * m_quant[n] / 16384.0 * 0x1p24)) + 1;
    }
    return true;
}

void DctDecoder::Reset()
{
    m_basis.clear();
    m_basis.shrink_to_fit();
    m_pairs.clear();
    m_pairs.shrink_to_fit();
    std::fill(std::begin(m_dequant), std::end(m_dequant), 0.0f);
    std::fill(std::begin(m_rounding), std::end(m_rounding), 0u);
    std::fill(std::begin(m_size), std::end(m_size), 0u);
    m_type = -1;
    m_quant = nullptr;
}

int32_t DctDecoder::BasisValue(const int32_t* c, int count, int p) const
{
    const int32_t* row = &m_basis[static_cast<size_t>(64 * p)];
    int64_t sum = 0;
    for (int s = 0; s < count; ++s)
        sum += int64_t{c[s]} * row[s];
    return static_cast<int32_t>(std::clamp<int64_t>(sum >> 14, -kValueBound, kValueBound - 1));
}

DECODER_CLONES void DctDecoder::ChannelValues(int32_t* c, int count, int32_t values[64]) const
{
    count = std::clamp(count, 0, 64);
    if (count == 0) {
        std::fill(values, values + 64, 0);
        return;
    }
    c[0] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{c[0]} * 32, INT32_MIN, INT32_MAX));
    if (count == 1) {
        // The mean alone, exact.
        std::fill(values, values + 64, std::clamp(c[0] >> 5, -kValueBound, kValueBound - 1));
        return;
    }
#ifdef DECODER_PAIRED_SUMS
    if (!m_pairs.empty()) {
        // Coefficients that stay 16-bit once dequantised (those of tiles do)
        // take the exact sums; unsigned products wrap harmlessly where an
        // entry is too large, which the range check then sees.
        alignas(32) int16_t halves[64];
        uint32_t outside = 0;
        for (int s = 0; s < count; ++s) {
            const auto coefficient = static_cast<uint32_t>(c[s]);
            const uint32_t dequantised = coefficient * m_size[s];
            halves[s] = static_cast<int16_t>(dequantised);
            outside |= (coefficient + 0x8000u) | (dequantised + 0x8000u);
        }
        if (outside < 0x10000u) {
            if (count % 2)
                halves[count] = 0;
            PairedSums(m_pairs.data(), halves, (count + 1) / 2, values);
            return;
        }
    }
#endif
    // Dequantised coefficients in natural order, without a branch per entry
    // (detailed blocks make such branches unpredictable). No pixel's value
    // exceeds the sum of the coefficients' sizes, size / 16 at most; the
    // basis's rounding moves none by more than rounding / 2^24.
    const NaturalOrder& order = Natural();
    const int rows = order.rows[count - 1];
    const int columns = order.columns[count - 1];
    alignas(16) float f[8][8];
    std::memset(f, 0, sizeof(f[0]) * static_cast<size_t>(rows));  // the transform reads no further
    uint64_t size = 0, rounding = 0;
    for (int s = 0; s < count; ++s) {
        const int n = order.n[s];
        f[n / 8][n % 8] = static_cast<float>(c[s]) * m_dequant[s];
        const auto magnitude = static_cast<uint64_t>(std::abs(int64_t{c[s]}));
        size += magnitude * m_size[s];
        rounding += magnitude * m_rounding[s];
    }
    constexpr float bound = kValueBound;
    if (size / 16 + rounding / 0x1000000 >= static_cast<uint64_t>(kValueBound / 2)) {
        // Coefficients this large (rare in tiles, if ever): the basis decides
        // every pixel, in 64-bit.
        for (int p = 0; p < 64; ++p)
            values[p] = BasisValue(c, count, p);
        return;
    }
    alignas(16) float out[64];
    if (columns <= 4)
        InverseTransform<4>(f, rows, columns, Cosines().c, out);
    else
        InverseTransform<8>(f, rows, columns, Cosines().c, out);
    // The floors of each value less and plus the margin (the basis's rounding
    // and the sums' own), through a positive offset, which truncation floors.
    const float margin = static_cast<float>(rounding) * 0x1p-24f + static_cast<float>(size) * 0x1p-20f + 0x1p-10f;
    int32_t high[64];
    int undecided = 0;
    for (int p = 0; p < 64; ++p) {
        values[p] = static_cast<int32_t>(out[p] - margin + bound) - kValueBound;
        high[p] = static_cast<int32_t>(out[p] + margin + bound) - kValueBound;
        undecided |= values[p] ^ high[p];
    }
    if (undecided) {
        // Here every product and sum stays below 2^24 in size: int32 holds them.
        for (int p = 0; p < 64; ++p) {
            if (values[p] == high[p])
                continue;
            const int32_t* row = &m_basis[static_cast<size_t>(64 * p)];
            int32_t sum = 0;
            for (int s = 0; s < count; ++s)
                sum += c[s] * row[s];
            values[p] = sum >> 14;
        }
    }
}

DECODER_CLONES void DctDecoder::DecodeColour(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr,
                                             int crCount, uint8_t* output, int pixelBytes, int extra, uint8_t alpha) const
{
    if (!IsSetUp())
        return;
    int32_t Y[64], Cb[64], Cr[64];
    ChannelValues(y, yCount, Y);
    ChannelValues(cb, cbCount, Cb);
    ChannelValues(cr, crCount, Cr);
    // ITU-R BT.601, video range, in fixed point. From bounded values every
    // component lies within +-14000 before its clamp, which int16 then does
    // cheaply.
    int16_t rgb[3][64];
    for (int p = 0; p < 64; ++p) {
        const int32_t cbv = Cb[p] - 128;
        const int32_t crv = Cr[p] - 128;
        const int32_t c = 298 * Y[p] - 4640;
        rgb[0][p] = static_cast<int16_t>((c + 409 * crv) >> 8);
        rgb[1][p] = static_cast<int16_t>((c - 100 * cbv - 208 * crv) >> 8);
        rgb[2][p] = static_cast<int16_t>((c + 516 * cbv) >> 8);
    }
    // Each pixel packed as its bytes R, G, B, A lie in memory, so that it goes
    // out in one copy: 4 bytes, or for 3-byte pixels 4 bytes too, the fourth
    // overwritten by the next pixel (3 for the row's last).
    uint32_t packed[64];
    for (int p = 0; p < 64; ++p) {
        const auto r = static_cast<uint32_t>(std::clamp<int16_t>(rgb[0][p], 0, 255));
        const auto g = static_cast<uint32_t>(std::clamp<int16_t>(rgb[1][p], 0, 255));
        const auto b = static_cast<uint32_t>(std::clamp<int16_t>(rgb[2][p], 0, 255));
        if constexpr (std::endian::native == std::endian::little)
            packed[p] = r | g << 8 | b << 16 | uint32_t{alpha} << 24;
        else
            packed[p] = r << 24 | g << 16 | b << 8 | alpha;
    }
    for (int row = 0; row < 8; ++row) {
        uint8_t* pixel = output + static_cast<std::ptrdiff_t>(row) * (8 * pixelBytes + extra);
        const uint32_t* values = packed + 8 * row;
        if (pixelBytes == 4) {
            for (int x = 0; x < 8; ++x)
                std::memcpy(pixel + 4 * x, values + x, 4);
        } else {
            for (int x = 0; x < 7; ++x)
                std::memcpy(pixel + 3 * x, values + x, 4);
            std::memcpy(pixel + 21, values + 7, 3);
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
    int32_t values[64];
    ChannelValues(coefficients, count, values);
    for (int row = 0; row < 8; ++row) {
        uint8_t* pixel = output + static_cast<std::ptrdiff_t>(row) * (32 + extra);
        for (int x = 0; x < 8; ++x)
            pixel[4 * x + 3] = static_cast<uint8_t>(Clamp255(values[8 * row + x]));
    }
}
