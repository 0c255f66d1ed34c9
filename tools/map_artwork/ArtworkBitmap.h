// The canvas every map picture is drawn on: a clear RGBA bitmap, y up.
#pragma once

#include "platform/graphics/CGContext.h"

// A new clear bitmap context, owned by the caller; null when it cannot be made.
inline CGContextRef newArtworkBitmap(int width, int height)
{
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, width, height, 8, 0, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    return context;
}

// The picture drawn on the context, which it releases.
inline CGImageRef finishArtworkBitmap(CGContextRef context)
{
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    return image;
}
