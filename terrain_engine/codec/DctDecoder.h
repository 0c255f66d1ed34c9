#pragma once

#include <cstdint>
#include <vector>

// Decodes 8 x 8 blocks coded with a discrete cosine transform. Coefficient
// vectors are int32 in zigzag order; a count says how many leading positions
// are given. The first entry of each vector is multiplied by 32 in place.
//
// A channel's value at a pixel is defined in fixed point: the sum of the
// coefficients times a basis of rounded cosine products with the
// dequantisation folded in, shifted right by 14. Blocks go through a separable
// inverse transform instead (columns, then rows, each split into even and odd
// halves); the basis's rounding moves a value by at most a bound known per
// block, so only a value that lies that close to an integer is summed over the
// basis to decide on which side it falls. Where the processor has AVX2 and
// the dequantised coefficients fit in 16 bits (those of tiles do), the basis
// sums themselves are cheaper: 16-bit multiply-adds over pairs of positions.
// Values are the same every way.
class DctDecoder
{
public:
    DctDecoder();
    ~DctDecoder() = default;

    // The paired 16-bit sums are used where the processor has AVX2 unless
    // `pairedSums` is false; tests turn them off to check the sums every
    // other processor takes.
    bool Init(int type, bool pairedSums = true);
    void Reset();
    int Type() const { return m_type; }
    bool IsSetUp() const { return !m_basis.empty(); }

    // Pixels R, G, B; rows of 24 + extra bytes.
    void DecodeBlockRGB(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount, uint8_t* output,
                        int extra) const;
    // Pixels R, G, B, A with the given alpha; rows of 32 + extra bytes.
    void DecodeBlockRGBA(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount, uint8_t* output,
                         int extra, uint8_t alpha) const;
    // One channel into the fourth byte of each 4-byte pixel; rows of 32 + extra bytes.
    void DecodeBlockGray(int32_t* coefficients, int count, uint8_t* output, int extra) const;

    static const int32_t* QuantisationTable(int type);
    static const uint8_t kZigzag[64];

    // Channel values saturate at -kValueBound and kValueBound - 1; those of a
    // tile's blocks stay far inside.
    static constexpr int kValueBound = 4096;

private:
    // Channel values of the 64 pixels (row-major), bounded.
    void ChannelValues(int32_t* coefficients, int count, int32_t values[64]) const;
    // The value at pixel p summed over the basis.
    int32_t BasisValue(const int32_t* coefficients, int count, int p) const;
    void DecodeColour(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount, uint8_t* output,
                      int pixelBytes, int extra, uint8_t alpha) const;

    int m_type = -1;
    const int32_t* m_quant = nullptr;
    std::vector<int32_t> m_basis;  // 64 pixels x 64 zigzag positions
    // Where the processor has AVX2: the rounded cosine products without the
    // dequantisation, by pairs of zigzag positions, then pixel, then the
    // pair's two positions (16-bit).
    std::vector<int16_t> m_pairs;
    // By zigzag position: the quantisation, the dequantisation with the
    // transform's scale, and the most the basis's rounding moves a value per
    // unit of coefficient, in units of 2^-24.
    uint32_t m_size[64] = {};
    float m_dequant[64] = {};
    uint32_t m_rounding[64] = {};
};
