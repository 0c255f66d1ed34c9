// Helpers for tests of screens (header only): a view or picture painted into
// an RGBA test bitmap at one pixel per point, read by (x, y) from the top left.
#pragma once

#include <cmath>

#include "platform/testing/TestBitmap.h"
#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

class ViewPixels {
public:
    explicit ViewPixels(UIView* view)
        : bitmap_(static_cast<int>(std::ceil(view->bounds().size.width)),
                  static_cast<int>(std::ceil(view->bounds().size.height)))
    {
        view->layoutIfNeeded();
        CGContextRef c = flipped();
        CGContextTranslateCTM(c, -view->bounds().origin.x, -view->bounds().origin.y);
        LayerCompositor::renderContents(view->layer(), c);
    }
    explicit ViewPixels(UIImage* image)
        : bitmap_(static_cast<int>(std::ceil(image->size().width)), static_cast<int>(std::ceil(image->size().height)))
    {
        UIGraphicsDrawImageTopDown(flipped(), {{0, 0}, image->size()}, image->CGImage());
    }

    Rgba at(int x, int y) const { return bitmap_.at(x, y); }
    PixelProbe pixels() const { return bitmap_.pixels(); }

private:
    CGContextRef flipped()
    {
        CGContextRef c = bitmap_.context();
        CGContextTranslateCTM(c, 0, static_cast<CGFloat>(CGBitmapContextGetHeight(c)));
        CGContextScaleCTM(c, 1, -1);
        return c;
    }

    TestBitmap bitmap_;
};
