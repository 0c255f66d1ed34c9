#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;

// The stack of current drawing contexts UIKit drawing uses (drawRect, string
// and image drawing, colours' set calls). Main thread only.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

// A bitmap context of the size in points made current, top-left origin with y
// down, one point `scale` pixels (0 takes the screen's). Nothing is pushed
// for an empty or oversized size; the matching end call is still due.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
void UIGraphicsBeginImageContext(CGSize size);
// The picture so far; nil outside an image context.
Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();

// A bitmap context of `pixelWidth` × `pixelHeight` whose user space is points,
// top-left origin, y down; null for sizes the drawing stand-in refuses.
CGContextRef UIGraphicsCreateTopDownContext(CGSize size, double scale);
// Draws the picture upright into the rectangle of a y-down context.
void UIGraphicsDrawImageTopDown(CGContextRef context, CGRect rect, CGImageRef image);
