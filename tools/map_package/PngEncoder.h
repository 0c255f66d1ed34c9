#pragma once

#include <cstdint>
#include <vector>

// PNG files in memory, written by libpng without any time or text chunk, so
// the same pixels always give the same bytes.
class PngEncoder {
public:
    // Rows of width RGBA pixels, the top row first, written as RGB: tiles are opaque.
    static std::vector<uint8_t> encodeRgb(const std::vector<uint8_t>& rgba, int width, int height);
    // Rows of width grey bytes, written as an 8-bit grey image.
    static std::vector<uint8_t> encodeGrey(const std::vector<uint8_t>& grey, int width, int height);

private:
    static std::vector<uint8_t> encode(const uint8_t* rows, int width, int height, int colourType, int channels);
};
