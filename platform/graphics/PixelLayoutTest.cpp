/*
 * Fills a small padded picture in each layout, converts it to native words, checks those by value,
 * then converts back and compares whole buffers.
 */
#include "platform/graphics/PixelLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every layout's pixels become Cairo's native words (alpha, red, green, blue
// from the high byte down) and come back byte for byte, the row padding of
// either side left alone.
TEST(PixelLayoutTest, EveryLayoutConvertsToCairosWordsAndBack)
{
    struct Case {
        const char* what;
        const PixelLayout& layout;
    };
    const Case cases[] = {
        {"rgba", PixelLayout::rgba},
        {"argb", PixelLayout::argb},
        {"bgra", PixelLayout::bgra},
        {"abgr", PixelLayout::abgr},
    };
    // Three pixels take 12 bytes, so a padded row ends in 4 spare bytes, while native rows are
    // packed and can be indexed straight through as n * 4.
    constexpr std::size_t width = 3, height = 2, stride = 16, nativeStride = 12;
    for (const Case& c : cases) {
        std::vector<uint8_t> source(stride * height, 0xEE);
        for (std::size_t row = 0; row < height; ++row)
            for (std::size_t x = 0; x < width; ++x) {
                uint8_t* pixel = source.data() + row * stride + x * 4;
                const auto n = static_cast<uint8_t>(row * width + x);
                pixel[c.layout.red] = 10 + n;
                pixel[c.layout.green] = 20 + n;
                pixel[c.layout.blue] = 30 + n;
                pixel[c.layout.alpha] = 40 + n;
            }
        std::vector<uint8_t> native(nativeStride * height);
        convertToNative(c.layout, source.data(), stride, native.data(), nativeStride, width, height);
        for (std::size_t n = 0; n < width * height; ++n) {
            uint32_t word;
            std::memcpy(&word, native.data() + n * 4, 4);
            // Pixel 4 has alpha 44, red 14, green 24 and blue 34, so its word is 0x2C0E1822.
            const uint32_t expected = (40u + n) << 24 | (10u + n) << 16 | (20u + n) << 8 | (30u + n);
            EXPECT_EQ(word, expected) << c.what << " pixel " << n;
        }
        // Prefilled with the same 0xEE as the source, so the comparison also catches a write into
        // the padding.
        std::vector<uint8_t> back(stride * height, 0xEE);
        convertFromNative(c.layout, native.data(), nativeStride, back.data(), stride, width, height);
        EXPECT_EQ(back, source) << c.what;
    }
}

} // namespace
