/*
 * Moves the four bytes of each pixel from one order to another, and tests pixels for being
 * entirely zero. Both public conversions fix one side to the native layout and hand over to
 * convert(), which turns byte positions into shifts through shiftOf(). Strides are in bytes and
 * may exceed width * 4; bytes past a row's pixels are neither read nor written.
 */
#include "platform/graphics/PixelLayout.h"

#include <bit>
#include <cstring>

const PixelLayout PixelLayout::rgba{0, 1, 2, 3};
const PixelLayout PixelLayout::argb{1, 2, 3, 0};
const PixelLayout PixelLayout::bgra{2, 1, 0, 3};
const PixelLayout PixelLayout::abgr{3, 2, 1, 0};

const PixelLayout& PixelLayout::native()
{
    // Cairo's word has alpha in the high byte, which little-endian memory stores last.
    return std::endian::native == std::endian::little ? bgra : argb;
}

namespace {

// Where a byte of a pixel lies in the 32-bit word loaded from it.
unsigned shiftOf(int byte)
{
    // Byte 0 is the low byte on a little-endian machine (shift 0) and the high byte on a
    // big-endian one (8 * 3 = 24).
    return 8u * static_cast<unsigned>(std::endian::native == std::endian::little ? byte : 3 - byte);
}

// A whole word a pixel: four shifts and masks, which the compiler turns into
// vector code; a byte at a time costs several times more on a whole picture.
void convert(const PixelLayout& from, const PixelLayout& to, const uint8_t* source, std::size_t sourceStride,
             uint8_t* target, std::size_t targetStride, std::size_t width, std::size_t height)
{
    const unsigned fromShift[4] = {shiftOf(from.red), shiftOf(from.green), shiftOf(from.blue), shiftOf(from.alpha)};
    const unsigned toShift[4] = {shiftOf(to.red), shiftOf(to.green), shiftOf(to.blue), shiftOf(to.alpha)};
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t* s = source + row * sourceStride;
        uint8_t* t = target + row * targetStride;
        for (std::size_t x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, s + x * 4, 4);
            uint32_t moved = 0;
            // From rgba to bgra on a little-endian machine, red goes from shift 0 to 16 and blue
            // from 16 to 0: 0x44332211 becomes 0x44112233.
            for (int c = 0; c < 4; ++c)
                moved |= ((word >> fromShift[c]) & 0xFFu) << toShift[c];
            std::memcpy(t + x * 4, &moved, 4);
        }
    }
}

} // namespace

void convertToNative(const PixelLayout& from, const uint8_t* source, std::size_t sourceStride, uint8_t* target,
                     std::size_t targetStride, std::size_t width, std::size_t height)
{
    convert(from, PixelLayout::native(), source, sourceStride, target, targetStride, width, height);
}

void convertFromNative(const PixelLayout& to, const uint8_t* source, std::size_t sourceStride, uint8_t* target,
                       std::size_t targetStride, std::size_t width, std::size_t height)
{
    convert(PixelLayout::native(), to, source, sourceStride, target, targetStride, width, height);
}

bool pixelsAreClear(const uint8_t* pixels, std::size_t stride, std::size_t width, std::size_t height)
{
    const std::size_t rowBytes = width * 4;
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t* p = pixels + row * stride;
        uint64_t any = 0;
        std::size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            any |= word;
        }
        // An odd width leaves one pixel over: 3 pixels are 12 bytes, 8 taken as a word and 4 here.
        for (; i < rowBytes; ++i)
            any |= p[i];
        if (any != 0)
            return false;
    }
    return true;
}
