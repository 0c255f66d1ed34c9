#include "platform/graphics/ImageCoverage.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

ImageCoverage::ImageCoverage(cairo_surface_t* surface)
{
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Premultiplied: a fully transparent pixel is all zero.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int x = 0;
        while (x < width && row[x] == 0)
            ++x;
        if (x == width)
            continue;
        int last = width - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, x);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return;
    const int x0 = std::max(0, left - kMargin), y0 = std::max(0, top - kMargin);
    const int x1 = std::min(width, right + 1 + kMargin), y1 = std::min(height, bottom + 1 + kMargin);
    clearance_ = std::min({left - x0, top - y0, x1 - right - 1, y1 - bottom - 1});
    rect_ = CGRectMake(x0, y0, x1 - x0, y1 - y0);
    part_ = cairo_image_surface_create_for_data(data + static_cast<std::ptrdiff_t>(y0) * stride + x0 * 4,
                                                CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0, stride);
}

ImageCoverage::~ImageCoverage()
{
    if (part_)
        cairo_surface_destroy(part_);
}
