// An RGBA bitmap context for drawing tests (header only), released with its
// owner, read back through a PixelProbe (row 0 is the top of the picture).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDataProvider.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/PixelProbe.h"

class TestBitmap {
public:
    // Premultiplied, transparent to begin with.
    TestBitmap(int width, int height)
        : context_(CGBitmapContextCreate(nullptr, static_cast<std::size_t>(width), static_cast<std::size_t>(height), 8,
                                         0, nullptr, kCGImageAlphaPremultipliedLast))
    {
    }
    // The image drawn 1:1; a null image gives an empty bitmap.
    explicit TestBitmap(CGImageRef image)
        : TestBitmap(static_cast<int>(CGImageGetWidth(image)), static_cast<int>(CGImageGetHeight(image)))
    {
        if (image)
            CGContextDrawImage(context_, CGRectMake(0, 0, CGImageGetWidth(image), CGImageGetHeight(image)), image);
    }
    ~TestBitmap() { CGContextRelease(context_); }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    // A PNG file as written, drawn 1:1; null when it cannot be read or decoded.
    static std::unique_ptr<TestBitmap> readPNG(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return fromPNGData(bytes.data(), bytes.size());
    }

    // PNG bytes drawn 1:1; null when they cannot be decoded.
    static std::unique_ptr<TestBitmap> fromPNGData(const void* bytes, std::size_t size)
    {
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, size, nullptr);
        CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
        if (!image)
            return nullptr;
        auto bitmap = std::make_unique<TestBitmap>(image);
        CGImageRelease(image);
        return bitmap;
    }

    CGContextRef context() const { return context_; }
    PixelProbe pixels() const
    {
        return PixelProbe(static_cast<const uint8_t*>(CGBitmapContextGetData(context_)),
                          static_cast<int>(CGBitmapContextGetWidth(context_)),
                          static_cast<int>(CGBitmapContextGetHeight(context_)),
                          CGBitmapContextGetBytesPerRow(context_));
    }
    Rgba at(int x, int y) const { return pixels().at(x, y); }

private:
    CGContextRef context_;
};
