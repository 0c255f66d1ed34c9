// What the map artwork tests share (header only): a rendered picture as a
// bitmap to probe.
#pragma once

#include "platform/testing/TestBitmap.h"

#include <memory>

// The picture drawn 1:1, which it releases; null for no picture.
inline std::unique_ptr<TestBitmap> bitmapOf(CGImageRef image)
{
    if (!image)
        return nullptr;
    auto bitmap = std::make_unique<TestBitmap>(image);
    CGImageRelease(image);
    return bitmap;
}
