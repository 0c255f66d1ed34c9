#pragma once

#include <cstddef>
#include <cstdint>

// Where the red, green, blue and alpha bytes of a 32-bit pixel lie, and the
// conversion between such a layout and Cairo's native-endian ARGB32 words.
// Both sides are premultiplied, so the conversion only moves bytes.
struct PixelLayout {
    int red, green, blue, alpha;

    static const PixelLayout rgba; // premultiplied alpha last, bytes in order
    static const PixelLayout argb; // alpha first, bytes in order
    static const PixelLayout bgra; // alpha first, 32-bit little-endian words
    static const PixelLayout abgr; // alpha last, 32-bit little-endian words
    // The layout of Cairo's ARGB32 on this machine.
    static const PixelLayout& native();

    bool operator==(const PixelLayout&) const = default;
};

void convertToNative(const PixelLayout& from, const uint8_t* source, std::size_t sourceStride, uint8_t* target,
                     std::size_t targetStride, std::size_t width, std::size_t height);
void convertFromNative(const PixelLayout& to, const uint8_t* source, std::size_t sourceStride, uint8_t* target,
                       std::size_t targetStride, std::size_t width, std::size_t height);
// True when every byte of the width × height pixels is zero (transparent black).
bool pixelsAreClear(const uint8_t* pixels, std::size_t stride, std::size_t width, std::size_t height);
