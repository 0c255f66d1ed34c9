#include "platform/gl/CAEAGLLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/ui/UIImage.h"

Ref<CAEAGLLayer> CAEAGLLayer::layer() { return Ref<CAEAGLLayer>(new CAEAGLLayer); }

int CAEAGLLayer::pixelWidth() const
{
    return std::max(1, static_cast<int>(std::lround(bounds().size.width * contentsScale())));
}

int CAEAGLLayer::pixelHeight() const
{
    return std::max(1, static_cast<int>(std::lround(bounds().size.height * contentsScale())));
}

void CAEAGLLayer::presentPixels(const uint8_t* rgba, int width, int height)
{
    assertMainThread();
    if (!rgba || width <= 0 || height <= 0)
        return;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, 4 * static_cast<std::size_t>(width), space,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    if (!context)
        return;
    auto* out = static_cast<uint8_t*>(CGBitmapContextGetData(context));
    const std::size_t rowBytes = CGBitmapContextGetBytesPerRow(context);
    for (int row = 0; row < height; ++row) {
        // GL's first row is the bottom one; a picture's is the top.
        const uint8_t* in = rgba + static_cast<std::size_t>(height - 1 - row) * width * 4;
        uint8_t* line = out + row * rowBytes;
        for (int x = 0; x < width; ++x, in += 4, line += 4) {
            const unsigned alpha = opaque_ ? 255 : in[3];
            // The drawing's own layout: blue, green, red, alpha in memory.
            for (int c = 0; c < 3; ++c)
                line[2 - c] = static_cast<uint8_t>((in[c] * alpha + 127) / 255);
            line[3] = static_cast<uint8_t>(alpha);
        }
    }
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    setContents(UIImage::imageWithCGImage(image, contentsScale()));
    CGImageRelease(image);
}
