/*
 * Turns raw pixel rows into PNG files held in memory. Both public methods end in encode, which
 * lends its output vector to libpng; appendBytes then adds each finished piece to it. A failure
 * inside libpng gives an empty vector.
 */
#include "tools/map_package/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the address of encode's vector, set by png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A null flush function would make libpng install its stdio one, and the io pointer here is no
// FILE.
void noFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> PngEncoder::encodeRgb(const std::vector<uint8_t>& rgba, int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // The RGB size ends the loop, so rgba must hold width * height * 4 bytes.
    for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
    }
    return encode(rgb.data(), width, height, PNG_COLOR_TYPE_RGB, 3);
}

std::vector<uint8_t> PngEncoder::encodeGrey(const std::vector<uint8_t>& grey, int width, int height)
{
    return encode(grey.data(), width, height, PNG_COLOR_TYPE_GRAY, 1);
}

std::vector<uint8_t> PngEncoder::encode(const uint8_t* rows, int width, int height, int colourType, int channels)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back here. The variable info is set before setjmp and
    // not changed afterwards, so it is still valid for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    // Fast compression: the tool runs in the tests and the demo.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * channels;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows + stride * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
