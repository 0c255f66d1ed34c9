#include "platform/graphics/JPEGDecoding.h"

#include "platform/graphics/CGImage.h"

#include <cairo.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg's own error handler ends the process; this one jumps back to the
// decoder instead. Warnings (truncated or damaged data) fail the decode too, at
// once, so a short file never decodes into a half-grey picture.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->back, 1); }

void failOnWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        jumpBack(cinfo);
}

uint32_t opaque(unsigned r, unsigned g, unsigned b) { return 0xff000000u | r << 16 | g << 8 | b; }

// One decoded row into native-endian ARGB. CMYK from Adobe files is stored
// inverted (0 = full ink); other writers store it plain.
void packRow(const unsigned char* in, uint32_t* out, JDIMENSION width, bool cmyk, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        if (!cmyk) {
            out[x] = opaque(in[0], in[1], in[2]);
            in += 3;
            continue;
        }
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[x] = opaque(c * k / 255, m * k / 255, y * k / 255);
        in += 4;
    }
}

// Reads the picture into a new surface, which it puts into `surface` before
// the first row is read, so that the caller can free it after a jump.
void readPicture(jpeg_decompress_struct& cinfo, const unsigned char* bytes, std::size_t size,
                 cairo_surface_t* volatile& surface)
{
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return;
    // Checked before anything the size of the picture is allocated.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kCGImageMaxSide ||
        cinfo.image_height > kCGImageMaxSide)
        return;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cinfo.output_width),
                                         static_cast<int>(cinfo.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        jumpBack(reinterpret_cast<j_common_ptr>(&cinfo));
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * static_cast<JDIMENSION>(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const std::size_t line = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, row, 1);
        packRow(row[0], reinterpret_cast<uint32_t*>(pixels + line * stride), cinfo.output_width, cmyk,
                cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    cairo_surface_mark_dirty(surface);
}

} // namespace

cairo_surface_t* decodeJPEGSurface(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return nullptr;
    // Only plain C structures live across the jump; what changes after setjmp
    // and is read after a jump is volatile.
    jpeg_decompress_struct cinfo{};
    ErrorJump error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.emit_message = failOnWarning;
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&cinfo);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    readPicture(cinfo, bytes, size, surface);
    jpeg_destroy_decompress(&cinfo);
    return surface;
}
