#pragma once

#include "platform/graphics/CGGeometry.h"

typedef struct _cairo_surface cairo_surface_t;

// Where a picture has something to draw: the part of it that holds every
// pixel that is not fully transparent, with a clear margin around them, as a
// picture of its own sharing the pixels. Drawing that part (with the normal
// blend mode) changes a target as drawing the whole picture would, as long as
// the filter reaches no further than the margin.
class ImageCoverage {
public:
    static constexpr int kMargin = 16;

    // Reads an ARGB32 image surface, which must outlive this.
    explicit ImageCoverage(cairo_surface_t* surface);
    ~ImageCoverage();
    ImageCoverage(const ImageCoverage&) = delete;
    ImageCoverage& operator=(const ImageCoverage&) = delete;

    bool isEmpty() const { return part_ == nullptr; }
    // Pixels, row 0 at the top; the margin is cut where the picture ends.
    CGRect partRect() const { return rect_; }
    // The part as a picture (null when empty).
    cairo_surface_t* part() const { return part_; }
    // The fewest clear pixels between a drawn pixel and the part's edge:
    // kMargin, or less where the drawing comes closer to the picture's edge.
    int clearance() const { return clearance_; }

private:
    CGRect rect_{};
    cairo_surface_t* part_ = nullptr;
    int clearance_ = 0;
};
