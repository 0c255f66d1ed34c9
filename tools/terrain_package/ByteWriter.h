#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends little-endian values to a byte vector, and writes them at offsets.
class ByteWriter
{
public:
    std::vector<uint8_t> bytes;

    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    void I16(int32_t v) { U16(static_cast<uint32_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void F64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    void PutU32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void PutF64(size_t offset, double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutU32(offset, static_cast<uint32_t>(bits));
        PutU32(offset + 4, static_cast<uint32_t>(bits >> 32));
    }
    void PutF32(size_t offset, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        PutU32(offset, bits);
    }
    void PutText(size_t offset, const std::string& text, size_t field)
    {
        std::memset(&bytes[offset], 0, field);
        std::memcpy(&bytes[offset], text.data(), text.size() < field ? text.size() : field);
    }
};

// Bits appended least significant bit first.
class BitWriter
{
public:
    std::vector<uint8_t> bytes;

    void Bit(int bit)
    {
        if (m_count % 8 == 0)
            bytes.push_back(0);
        if (bit)
            bytes.back() |= static_cast<uint8_t>(1 << (m_count % 8));
        ++m_count;
    }
    void Bits(uint32_t value, int n)
    {
        for (int i = 0; i < n; ++i)
            Bit((value >> i) & 1);
    }

private:
    size_t m_count = 0;
};
