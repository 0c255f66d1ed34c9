/*
 * Keeps the paint and line settings of a drawing style and transfers them to a Core Graphics
 * context. The destructor gives back the references the setters hold on the colour, image and
 * gradient. setColor, setPatternImage and copy go through replacePaint, which swaps both paints
 * together. applyToContext turns a pattern image into a tiling whose cell drawPatternImage draws
 * when the context paints with it.
 */
#include "qlx/draw/BaseStyle.h"

#include "qlx/draw/BaseImage.h"

#include <algorithm>

namespace {

// The cell of a pattern is the style's image at its own size.
void drawPatternImage(void* info, CGContext* cell)
{
    auto* image = static_cast<BaseImage*>(info);
    CGContextDrawImage(cell, CGRectMake(0, 0, image->width(), image->height()), image->cgImage());
}

const CGPatternCallbacks patternCallbacks = {0, drawPatternImage, nullptr};

} // namespace

BaseStyle::~BaseStyle()
{
    release(color_);
    release(gradient_);
    release(patternImage_);
}

// The style is left to the current autorelease pool, so a caller that keeps it must retain it;
// copy uses plain new and hands its reference to the caller.
BaseStyle* BaseStyle::styleWithColor(BaseColor* color, float lineWidth, uint8_t clipInside)
{
    auto* style = new (0) BaseStyle();
    style->setColor(color);
    style->lineWidth_ = lineWidth;
    style->clipInside_ = clipInside;
    return style;
}

void BaseStyle::setColor(BaseColor* color) { replacePaint(color, nullptr); }
void BaseStyle::setPatternImage(BaseImage* image) { replacePaint(nullptr, image); }

void BaseStyle::replacePaint(BaseColor* color, BaseImage* image)
{
    // Retaining comes before releasing because the new paint may be the one already held: with a
    // single reference, releasing first would destroy the object about to be stored.
    retain(color);
    retain(image);
    release(color_);
    release(patternImage_);
    color_ = color;
    patternImage_ = image;
}

void BaseStyle::setGradient(BaseGradientColor* gradient) { setRetained(gradient_, gradient); }

void BaseStyle::setLineDash(const float* lengths, int32_t count)
{
    std::fill(std::begin(dashes_), std::end(dashes_), 0.0f);
    if (count < 1 || !lengths) {
        dashCount_ = 0;
        return;
    }
    // The cap keeps the copy inside dashes_: a count of 7 stores the first 5 lengths, while {4, 2}
    // with count 2 gives {4, 2, 0, 0, 0}.
    dashCount_ = std::min(count, maxDashes);
    std::copy(lengths, lengths + dashCount_, dashes_);
}

// The gradient and the clip-inside, filled and no-antialias flags are not read here; callers get
// them from the accessors.
void BaseStyle::applyToContext(CGContextRef context, bool forFill) const
{
    if (!forFill) {
        CGContextSetLineJoin(context, lineJoin_ == 1   ? kCGLineJoinRound
                                      : lineJoin_ == 2 ? kCGLineJoinBevel
                                                       : kCGLineJoinMiter);
        if (dashCount_ >= 1) {
            // The stored floats are widened to CGFloat; maxDashes entries are enough because
            // setLineDash caps dashCount_.
            CGFloat lengths[maxDashes];
            std::copy(dashes_, dashes_ + dashCount_, lengths);
            CGContextSetLineDash(context, 0, lengths, static_cast<std::size_t>(dashCount_));
        }
        CGContextSetLineWidth(context, lineWidth_);
    }
    // With neither an image nor a colour set, the context keeps the paint it had.
    if (patternImage_) {
        CGImageRef image = patternImage_->cgImage();
        const CGFloat width = static_cast<CGFloat>(CGImageGetWidth(image));
        const CGFloat height = static_cast<CGFloat>(CGImageGetHeight(image));
        // The steps equal the cell's size, so tiles meet without gaps. The true argument makes the
        // pattern carry its own colours, which is why the pattern space has no base space and
        // alpha is the only component passed.
        CGPatternRef pattern = CGPatternCreate(patternImage_, CGRectMake(0, 0, width, height), CGAffineTransformIdentity,
                                               width, height, kCGPatternTilingConstantSpacing, true, &patternCallbacks);
        CGColorSpaceRef space = CGColorSpaceCreatePattern(nullptr);
        const CGFloat alpha = 1.0;
        if (forFill) {
            CGContextSetFillColorSpace(context, space);
            CGContextSetFillPattern(context, pattern, &alpha);
        } else {
            CGContextSetStrokeColorSpace(context, space);
            CGContextSetStrokePattern(context, pattern, &alpha);
        }
        // The context holds its own references to the space and pattern, so the ones created here
        // are given back.
        CGColorSpaceRelease(space);
        CGPatternRelease(pattern);
    } else if (color_) {
        float r, g, b, a;
        color_->getComponents(&r, &g, &b, &a);
        if (forFill)
            CGContextSetRGBFillColor(context, r, g, b, a);
        else
            CGContextSetRGBStrokeColor(context, r, g, b, a);
    }
}

const char* BaseStyle::className() const { return "BaseStyle"; }

BaseObject* BaseStyle::copy(int) const
{
    auto* style = new BaseStyle();
    style->replacePaint(color_, patternImage_);
    style->setGradient(gradient_);
    style->lineJoin_ = lineJoin_;
    style->lineWidth_ = lineWidth_;
    std::copy(std::begin(dashes_), std::end(dashes_), style->dashes_);
    style->dashCount_ = dashCount_;
    style->clipInside_ = clipInside_;
    style->filled_ = filled_;
    style->noAntialias_ = noAntialias_;
    return style;
}
