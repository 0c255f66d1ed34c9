// The PNG bytes of square RGB rows, for the benchmarks that make tiles.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::string pngOfRgbRows(const std::vector<uint8_t>& pixels, int edge)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = static_cast<png_uint_32>(edge);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}
