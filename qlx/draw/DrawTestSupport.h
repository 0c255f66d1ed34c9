// Helpers for the drawing primitives' tests (header only): a drawing image
// with pixels read back by row from the top.
#pragma once

#include <gtest/gtest.h>

#include "platform/graphics/GraphicsTestSupport.h"
#include "qlx/draw/BaseImage.h"

// A drawing image of the given size, released with the owner.
class DrawingImage {
public:
    DrawingImage(int width, int height) { EXPECT_TRUE(image_->createContext(width, height)); }
    ~DrawingImage() { BaseObject::release(image_); }
    DrawingImage(const DrawingImage&) = delete;
    DrawingImage& operator=(const DrawingImage&) = delete;

    BaseImage* image() const { return image_; }
    CGContextRef context() const { return image_->context(); }
    Rgba at(int x, int row) const
    {
        uint32_t bytesPerRow = 0;
        const uint8_t* p = image_->pixels(&bytesPerRow, nullptr, nullptr, nullptr) + row * bytesPerRow + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int coveredRows(int x0, int x1, int& first, int& last) const
    {
        first = -1, last = -1;
        for (int row = 0; row < static_cast<int>(image_->height()); ++row)
            for (int x = x0; x < x1; ++x)
                if (at(x, row).a > 0) {
                    if (first < 0)
                        first = row;
                    last = row;
                }
        return first < 0 ? 0 : last - first + 1;
    }

private:
    BaseImage* image_ = new BaseImage();
};
