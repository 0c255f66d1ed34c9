#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGDataProvider.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/ImageCoverage.h"
#include "platform/graphics/ScaledImageCache.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

enum CGColorRenderingIntent { kCGRenderingIntentDefault = 0 };

// Cairo's largest image side: no bitmap context or decoded picture is larger.
constexpr std::size_t kCGImageMaxSide = 32767;

// An immutable picture: a Cairo ARGB32 surface, premultiplied, row 0 at the top.
class CGImage : public NSObject {
public:
    // Takes the surface's reference.
    explicit CGImage(cairo_surface_t* surface) : surface_(surface) {}
    ~CGImage() override;
    cairo_surface_t* surface() const { return surface_; }
    std::size_t width() const;
    std::size_t height() const;
    // Where the picture has something to draw, found on first use.
    const ImageCoverage& coverage() const;
    // Its shrunk copies, made as it is drawn smaller onto whole pixels.
    ScaledImageCache& scaledCopies() const { return scaledCopies_; }

private:
    cairo_surface_t* surface_;
    mutable std::once_flag coverageFound_;
    mutable std::unique_ptr<ImageCoverage> coverage_;
    mutable ScaledImageCache scaledCopies_;
};

using CGImageRef = CGImage*;

// Null when the bytes are no complete JPEG picture or one larger than
// kCGImageMaxSide; greyscale and CMYK pictures come out as RGB.
CGImageRef CGImageCreateWithJPEGDataProvider(CGDataProviderRef source, const CGFloat* decode, bool shouldInterpolate,
                                             CGColorRenderingIntent intent);
// Null when the bytes are no PNG picture.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat* decode, bool shouldInterpolate,
                                            CGColorRenderingIntent intent);
// The part of the image inside the rectangle (pixels, row 0 at the top), made
// integral and cut to the image; null when nothing is left.
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
std::size_t CGImageGetWidth(CGImageRef image);
std::size_t CGImageGetHeight(CGImageRef image);
std::size_t CGImageGetBitsPerComponent(CGImageRef image);
std::size_t CGImageGetBitsPerPixel(CGImageRef image);
std::size_t CGImageGetBytesPerRow(CGImageRef image);

// The image as PNG bytes: RGB without alpha (on black where it is not
// opaque) or RGBA; empty when it cannot be encoded.
std::string CGImageCopyPNGData(CGImageRef image, bool withAlpha);
// Writes the image as a PNG file; false (with the file unwritten) when it cannot.
[[nodiscard]] bool CGImageWritePNG(CGImageRef image, const std::string& path);
