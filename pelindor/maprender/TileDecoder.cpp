#include "pelindor/maprender/TileDecoder.h"

#include "qlx/draw/BaseImage.h"
#include "qlx/io/BaseBuffer.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

// The bitmap the decoders write into, with its rows in the order asked for.
// It keeps the image until it is taken, so a failed decode frees it.
class TileBitmap {
public:
    TileBitmap() = default;
    TileBitmap(const TileBitmap&) = delete;
    TileBitmap& operator=(const TileBitmap&) = delete;
    ~TileBitmap() { BaseObject::release(image_); }

    bool make(uint32_t width, uint32_t height, bool flip)
    {
        if (width == 0 || height == 0 || width > kLargestTileEdge || height > kLargestTileEdge)
            return false;
        image_ = new BaseImage();
        if (!image_->createContext(static_cast<int32_t>(width), static_cast<int32_t>(height)))
            return false;
        pixels_ = image_->pixels(&bytesPerRow_, nullptr, nullptr, nullptr);
        height_ = height;
        flip_ = flip;
        return pixels_ != nullptr;
    }
    uint8_t* row(uint32_t index) const
    {
        return pixels_ + std::size_t(flip_ ? height_ - 1 - index : index) * bytesPerRow_;
    }
    // The finished image, handed to the pool.
    BaseImage* take()
    {
        BaseImage* image = image_;
        image_ = nullptr;
        return BaseObject::autorelease(image);
    }

private:
    BaseImage* image_ = nullptr;
    uint8_t* pixels_ = nullptr;
    uint32_t bytesPerRow_ = 0;
    uint32_t height_ = 0;
    bool flip_ = false;
};

void premultiply(uint8_t* pixel, std::size_t count)
{
    for (uint8_t* end = pixel + count * 4; pixel != end; pixel += 4) {
        const unsigned alpha = pixel[3];
        if (alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>((pixel[c] * alpha + 127) / 255);
    }
}

// ---- PNG --------------------------------------------------------------------------

struct PngSource {
    const uint8_t* bytes;
    std::size_t size, position;
};

void readPngBytes(png_structp png, png_bytep target, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "truncated data");
    std::memcpy(target, source->bytes + source->position, count);
    source->position += count;
}

// Warnings of damaged ancillary chunks change nothing in the pixels.
void ignorePngWarning(png_structp, png_const_charp) {}

void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Everything a PNG read touches, made before the library may jump back, so
// nothing on the way is left half changed in the frame that catches the jump.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source;
    TileBitmap bitmap;
    std::vector<png_bytep> rows;
};

// The calls that may jump out (no object with a destructor lives here).
bool readPng(PngRead& read, bool flip)
{
    png_structp png = read.png;
    png_infop info = read.info;
    png_set_read_fn(png, &read.source, readPngBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Every colour type and depth becomes 8-bit RGBA: palettes and
    // transparent colours expand, grey spreads over red, green and blue,
    // 16-bit samples scale down with rounding.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4 || !read.bitmap.make(width, height, flip))
        return false;
    read.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = read.bitmap.row(y);
    png_read_image(png, read.rows.data());
    for (png_uint_32 y = 0; y < height; ++y)
        premultiply(read.rows[y], width);
    return true;
}

BaseImage* decodePng(const uint8_t* bytes, std::size_t size, bool flip)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return nullptr;
    PngRead read;
    read.source = {bytes, size, 0};
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!read.png)
        return nullptr;
    read.info = png_create_info_struct(read.png);
    // Set only when the read returns: a jump leaves it false.
    volatile bool decoded = false;
    if (read.info && setjmp(png_jmpbuf(read.png)) == 0)
        decoded = readPng(read, flip);
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
    return decoded ? read.bitmap.take() : nullptr;
}

// ---- JPEG -------------------------------------------------------------------------

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void failJpeg(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(decoder->err)->jump, 1);
}

// Libjpeg reads past most damage with a warning, and those tiles are shown;
// but data that ends early would be filled with grey: that is a missing tile.
void judgeJpegMessage(j_common_ptr decoder, int level)
{
    if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF)
        failJpeg(decoder);
}

void cmykToRgba(const uint8_t* cmyk, uint8_t* rgba, std::size_t count, bool inverted)
{
    for (std::size_t i = 0; i < count; ++i, cmyk += 4, rgba += 4) {
        // Adobe's files store the inks inverted, so a sample is already the
        // share of light left.
        const unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned light = inverted ? cmyk[c] : 255 - cmyk[c];
            rgba[c] = static_cast<uint8_t>((light * k + 127) / 255);
        }
        rgba[3] = 255;
    }
}

// Everything a JPEG read touches, made before the library may jump back.
struct JpegRead {
    jpeg_decompress_struct decoder;
    JpegFailure failure;
    TileBitmap bitmap;
    std::vector<uint8_t> samples;
};

// The calls that may jump out (no object with a destructor lives here).
bool readJpeg(JpegRead& read, const uint8_t* bytes, std::size_t size, bool flip)
{
    jpeg_decompress_struct& decoder = read.decoder;
    jpeg_mem_src(&decoder, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK)
        return false;
    const bool inks = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    // Grey and colour pictures come out as RGBA directly, ink pictures as
    // CMYK converted row by row.
    decoder.out_color_space = inks ? JCS_CMYK : JCS_EXT_RGBA;
    if (!read.bitmap.make(decoder.image_width, decoder.image_height, flip))
        return false;
    jpeg_start_decompress(&decoder);
    if (decoder.output_width != decoder.image_width || decoder.output_height != decoder.image_height)
        return false;
    read.samples.resize(std::size_t(decoder.output_width) * decoder.output_components);
    while (decoder.output_scanline < decoder.output_height) {
        const JDIMENSION y = decoder.output_scanline;
        JSAMPROW row = inks ? read.samples.data() : read.bitmap.row(y);
        if (jpeg_read_scanlines(&decoder, &row, 1) != 1)
            return false;
        if (inks)
            cmykToRgba(read.samples.data(), read.bitmap.row(y), decoder.output_width, decoder.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&decoder);
    return true;
}

BaseImage* decodeJpeg(const uint8_t* bytes, std::size_t size, bool flip)
{
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return nullptr;
    JpegRead read;
    read.decoder.err = jpeg_std_error(&read.failure.manager);
    read.failure.manager.error_exit = failJpeg;
    read.failure.manager.emit_message = judgeJpegMessage;
    jpeg_create_decompress(&read.decoder);
    volatile bool decoded = false;
    if (setjmp(read.failure.jump) == 0)
        decoded = readJpeg(read, bytes, size, flip);
    jpeg_destroy_decompress(&read.decoder);
    return decoded ? read.bitmap.take() : nullptr;
}

} // namespace

BaseImage* decodeTileImage(BaseBuffer* bytes, bool flip)
{
    if (!bytes || !bytes->seek(0))
        return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->bytes());
    BaseImage* image = decodePng(data, bytes->length(), flip);
    if (!image)
        image = decodeJpeg(data, bytes->length(), flip);
    return image;
}
