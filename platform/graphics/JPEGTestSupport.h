// Encodes small JPEG pictures for the decoder tests (header only), through
// libjpeg's compressor.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

// A width × height picture in the colour space (RGB, greyscale or CMYK), each
// pixel's components filled by `pixel` (x, row from the top, components).
inline std::string encodeJPEG(int width, int height, J_COLOR_SPACE space,
                              const std::function<void(int, int, JSAMPLE*)>& pixel)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * cinfo.input_components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            pixel(x, static_cast<int>(cinfo.next_scanline), &row[static_cast<std::size_t>(x * cinfo.input_components)]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(memory), size);
    std::free(memory);
    return bytes;
}

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
inline std::string encodeQuadrantsJPEG(int width, int height)
{
    return encodeJPEG(width, height, JCS_RGB, [width, height](int x, int row, JSAMPLE* rgb) {
        const bool right = x >= width / 2, bottom = row >= height / 2;
        rgb[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
        rgb[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
        rgb[2] = bottom ? 255 : 0;
    });
}
