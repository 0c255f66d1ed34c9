#include "platform/graphics/CGImage.h"

#include "platform/graphics/CGObject.h"
#include "platform/graphics/JPEGDecoding.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace {

struct ByteReader {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->size - reader->offset < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Every image is ARGB32, whatever the decoder chose for the file.
cairo_surface_t* asArgb32(cairo_surface_t* surface)
{
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
        return surface;
    cairo_surface_t* converted = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    cairo_t* cairo = cairo_create(converted);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return converted;
}

} // namespace

CGImage::~CGImage()
{
    coverage_.reset();  // shares the surface's pixels
    cairo_surface_destroy(surface_);
}

std::size_t CGImage::width() const { return static_cast<std::size_t>(cairo_image_surface_get_width(surface_)); }
std::size_t CGImage::height() const { return static_cast<std::size_t>(cairo_image_surface_get_height(surface_)); }

const ImageCoverage& CGImage::coverage() const
{
    std::call_once(coverageFound_, [this] { coverage_ = std::make_unique<ImageCoverage>(surface_); });
    return *coverage_;
}

CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent)
{
    if (!source)
        return nullptr;
    cairo_surface_t* surface = decodeJPEGSurface(static_cast<const unsigned char*>(source->data()), source->size());
    return surface ? cgCreated(new CGImage(surface)) : nullptr;
}

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent)
{
    if (!source || !source->data())
        return nullptr;
    ByteReader reader{static_cast<const unsigned char*>(source->data()), source->size()};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return cgCreated(new CGImage(asArgb32(surface)));
}

CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect)
{
    if (!image)
        return nullptr;
    const CGRect r = CGRectIntegral(rect);
    const double x0 = std::max(0.0, r.origin.x), y0 = std::max(0.0, r.origin.y);
    const double x1 = std::min<double>(image->width(), r.origin.x + r.size.width);
    const double y1 = std::min<double>(image->height(), r.origin.y + r.size.height);
    if (!(x1 > x0 && y1 > y0))
        return nullptr;
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cairo = cairo_create(part);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cairo, image->surface(), -x0, -y0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    return cgCreated(new CGImage(part));
}

CGImageRef CGImageRetain(CGImageRef image) { return cgRetain(image); }
void CGImageRelease(CGImageRef image) { cgRelease(image); }
std::size_t CGImageGetWidth(CGImageRef image) { return image ? image->width() : 0; }
std::size_t CGImageGetHeight(CGImageRef image) { return image ? image->height() : 0; }
std::size_t CGImageGetBitsPerComponent(CGImageRef image) { return image ? 8 : 0; }
std::size_t CGImageGetBitsPerPixel(CGImageRef image) { return image ? 32 : 0; }

std::size_t CGImageGetBytesPerRow(CGImageRef image)
{
    return image ? static_cast<std::size_t>(cairo_image_surface_get_stride(image->surface())) : 0;
}

std::string CGImageCopyPNGData(CGImageRef image, bool withAlpha)
{
    std::string png;
    if (!image)
        return png;
    cairo_surface_t* source = image->surface();
    cairo_surface_t* encoded = cairo_surface_reference(source);
    if (!withAlpha) {
        // Cairo writes an RGB picture from an RGB surface.
        cairo_surface_destroy(encoded);
        encoded = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(image->width()),
                                             static_cast<int>(image->height()));
        cairo_t* cairo = cairo_create(encoded);
        cairo_set_source_surface(cairo, source, 0, 0);
        cairo_paint(cairo);
        cairo_destroy(cairo);
    }
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(encoded, append, &png) != CAIRO_STATUS_SUCCESS)
        png.clear();
    cairo_surface_destroy(encoded);
    return png;
}

bool CGImageWritePNG(CGImageRef image, const std::string& path)
{
    return image && cairo_surface_write_to_png(image->surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}
