#include "platform/graphics/CGPattern.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGObject.h"

#include <cairo.h>

#include <cmath>

CGPattern::~CGPattern()
{
    if (callbacks_.releaseInfo)
        callbacks_.releaseInfo(info_);
}

cairo_pattern_t* CGPattern::makeSource() const
{
    const CGFloat width = std::ceil(std::abs(xStep_ ? xStep_ : bounds_.size.width));
    const CGFloat height = std::ceil(std::abs(yStep_ ? yStep_ : bounds_.size.height));
    CGContextRef cell = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(width),
                                              static_cast<std::size_t>(height), 8, 0, nullptr,
                                              kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!cell)
        return nullptr;
    if (callbacks_.drawPattern) {
        CGContextTranslateCTM(cell, -bounds_.origin.x, -bounds_.origin.y);
        callbacks_.drawPattern(info_, cell);
    }
    CGImageRef image = CGBitmapContextCreateImage(cell);
    CGContextRelease(cell);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(image->surface());
    CGImageRelease(image);
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    return source;
}

CGPatternRef CGPatternCreate(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling, bool, const CGPatternCallbacks* callbacks)
{
    return cgCreated(new CGPattern(info, bounds, matrix, xStep, yStep, callbacks ? *callbacks : CGPatternCallbacks{}));
}

CGPatternRef CGPatternRetain(CGPatternRef pattern) { return cgRetain(pattern); }
void CGPatternRelease(CGPatternRef pattern) { cgRelease(pattern); }
