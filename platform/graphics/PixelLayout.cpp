#include "platform/graphics/PixelLayout.h"

#include <bit>

const PixelLayout PixelLayout::rgba{0, 1, 2, 3};
const PixelLayout PixelLayout::argb{1, 2, 3, 0};
const PixelLayout PixelLayout::bgra{2, 1, 0, 3};
const PixelLayout PixelLayout::abgr{3, 2, 1, 0};

const PixelLayout& PixelLayout::native()
{
    return std::endian::native == std::endian::little ? bgra : argb;
}

namespace {

void convert(const PixelLayout& from, const PixelLayout& to, const uint8_t* source, std::size_t sourceStride,
             uint8_t* target, std::size_t targetStride, std::size_t width, std::size_t height)
{
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t* s = source + row * sourceStride;
        uint8_t* t = target + row * targetStride;
        for (std::size_t x = 0; x < width; ++x, s += 4, t += 4) {
            const uint8_t r = s[from.red], g = s[from.green], b = s[from.blue], a = s[from.alpha];
            t[to.red] = r;
            t[to.green] = g;
            t[to.blue] = b;
            t[to.alpha] = a;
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
