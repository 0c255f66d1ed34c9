// What the label tests share (header only, not part of the library): a
// finished label picture read back by pixel, y growing upwards as the labels
// are drawn.
#pragma once

#include <gtest/gtest.h>

#include "qlx/draw/BaseImage.h"
#include "qlx/draw/DrawTestSupport.h"

class LabelPicture {
public:
    explicit LabelPicture(BaseImage* label)
        : width_(static_cast<int>(label->width())), height_(static_cast<int>(label->height())), copy_(width_, height_)
    {
        label->drawInRect(0, 0, width_, height_, copy_.context());
    }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const { return copy_.at(x, height_ - 1 - y); }
    // Dark, opaque pixels of the region (x0, y0) up to (x1, y1), y upwards.
    int darkIn(int x0, int y0, int x1, int y1) const
    {
        return copy_.pixels().count(x0, height_ - y1, x1, height_ - y0,
                                    [](Rgba p) { return p.a > 200 && p.r < 90 && p.g < 90 && p.b < 90; });
    }

    // Pixels of the region that are `colour`, within 2 steps.
    int count(int x0, int y0, int x1, int y1, Rgba colour) const
    {
        return copy_.pixels().count(x0, height_ - y1, x1, height_ - y0, [colour](Rgba p) { return nearly(p, colour, 2); });
    }

private:
    int width_, height_;
    DrawingImage copy_;
};
