/*
 * Assembles numbers from bytes stored lowest first, at any address; the signed and floating-point
 * readers reinterpret the bits their unsigned counterparts build, so byte order is settled in
 * those alone. No length is checked here.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Little-endian reads of unaligned file bytes.
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadU32(const uint8_t* p)
{
    // Bytes are widened before shifting, since p[3] promoted to int and shifted by 24 would reach
    // the sign bit. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}
// One load where the machine is little-endian: bit readers take 8 bytes at a time.
inline uint64_t ReadU64(const uint8_t* p)
{
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, p, sizeof value);
    } else {
        for (int k = 7; k >= 0; --k)
            value = value << 8 | p[k];
    }
    return value;
}
inline int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }
inline int32_t ReadI32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }
inline float ReadF32(const uint8_t* p)
{
    uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline double ReadF64(const uint8_t* p)
{
    uint64_t bits = ReadU64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
