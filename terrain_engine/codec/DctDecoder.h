#pragma once

#include <cstdint>
#include <vector>

// Decodes 8 x 8 blocks coded with a discrete cosine transform, in fixed point
// from a basis with the dequantisation folded in. Coefficient vectors are int32
// in zigzag order; a count says how many leading positions are given. The first
// entry of each vector is multiplied by 32 in place.
class DctDecoder
{
public:
    DctDecoder();
    ~DctDecoder() = default;

    bool Init(int type);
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

private:
    // Channel values of the 64 pixels (sum >> 14), in 64-bit so that no
    // coefficient can overflow them.
    void ChannelValues(int32_t* coefficients, int count, int64_t values[64]) const;
    void DecodeColour(int32_t* y, int yCount, int32_t* cb, int cbCount, int32_t* cr, int crCount, uint8_t* output,
                      int pixelBytes, int extra, uint8_t alpha) const;

    int m_type = -1;
    std::vector<int32_t> m_basis;  // 64 pixels x 64 zigzag positions
    const int32_t* m_quant = nullptr;
};
