// Helpers for the drawing primitives' tests (header only): a drawing image
// with pixels read back by row from the top.
#pragma once

#include <gtest/gtest.h>

#include "platform/testing/PixelProbe.h"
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
    PixelProbe pixels() const
    {
        uint32_t bytesPerRow = 0;
        const uint8_t* data = image_->pixels(&bytesPerRow, nullptr, nullptr, nullptr);
        return PixelProbe(data, static_cast<int>(image_->width()), static_cast<int>(image_->height()), bytesPerRow);
    }
    Rgba at(int x, int row) const { return pixels().at(x, row); }

private:
    BaseImage* image_ = new BaseImage();
};
