// The pen of the map's symbol pictures.
#pragma once

#include "platform/graphics/CGContext.h"

// The white edge around every mark, so that a symbol reads on dark tiles too.
constexpr CGFloat kHaloWidth = 3;

struct Ink {
    CGFloat red, green, blue;
};

// Draws the paths a symbol builds in one ink, in two passes: first as a
// wider white halo, then in the ink itself. A symbol's drawing runs once per
// pass, building its paths afresh each time.
class Pen {
public:
    Pen(CGContextRef context, Ink ink) : context_(context), ink_(ink) {}

    CGContextRef context() const { return context_; }
    void setHalo(bool halo) { halo_ = halo; }

    void stroke(CGFloat width)
    {
        applyStroke(width);
        CGContextStrokePath(context_);
    }
    // Close marks take a thinner halo, which would otherwise fill the gaps.
    void fill(CGFloat haloWidth = kHaloWidth)
    {
        applyFill();
        applyStroke(haloWidth - kHaloWidth);
        CGContextDrawPath(context_, halo_ ? kCGPathFillStroke : kCGPathFill);
    }

private:
    void applyStroke(CGFloat width)
    {
        const Ink ink = halo_ ? Ink{1, 1, 1} : ink_;
        CGContextSetRGBStrokeColor(context_, ink.red, ink.green, ink.blue, 1);
        CGContextSetLineWidth(context_, width + (halo_ ? kHaloWidth : 0));
    }
    void applyFill()
    {
        const Ink ink = halo_ ? Ink{1, 1, 1} : ink_;
        CGContextSetRGBFillColor(context_, ink.red, ink.green, ink.blue, 1);
    }

    CGContextRef context_;
    Ink ink_;
    bool halo_ = false;
};

