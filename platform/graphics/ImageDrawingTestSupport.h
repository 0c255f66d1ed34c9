#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/TestBitmap.h"

#include <cairo.h>

// A clear picture with opaque pixels where `paint` puts them.
template <class Paint>
CGImageRef pictureOf(int width, int height, Paint paint)
{
    TestBitmap bitmap(width, height);
    paint(bitmap.context());
    return CGBitmapContextCreateImage(bitmap.context());
}

// The picture drawn whole by Cairo, as an image is drawn without knowing
// where its pixels are or keeping anything between draws: the rectangle
// filled, edge pixels repeated outward.
inline void drawWhole(CGContextRef c, CGRect rect, CGImageRef image, cairo_operator_t op = CAIRO_OPERATOR_OVER)
{
    cairo_t* cairo = c->cairo();
    cairo_save(cairo);
    cairo_set_operator(cairo, op);
    cairo_translate(cairo, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(cairo, rect.size.width / double(image->width()), -rect.size.height / double(image->height()));
    cairo_set_source_surface(cairo, image->surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_GOOD);
    cairo_rectangle(cairo, 0, 0, double(image->width()), double(image->height()));
    cairo_fill(cairo);
    cairo_restore(cairo);
}
