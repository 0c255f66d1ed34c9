#include "platform/ui/CATextLayer.h"

#include "platform/graphics/TextDrawing.h"

namespace {

// A Create call's reference, handed to a Ref.
Ref<CTFont> adopted(CTFontRef font)
{
    Ref<CTFont> held(font);
    CTFontRelease(font);
    return held;
}

TextAlignment textAlignment(CATextLayerAlignmentMode mode)
{
    switch (mode) {
    case kCAAlignmentRight:
        return kTextAlignmentRight;
    case kCAAlignmentCenter:
        return kTextAlignmentCenter;
    case kCAAlignmentNatural:
    case kCAAlignmentLeft:
        break;
    }
    return kTextAlignmentLeft;
}

} // namespace

Ref<CATextLayer> CATextLayer::layer() { return Ref<CATextLayer>(new CATextLayer); }

void CATextLayer::setString(std::string string)
{
    assertMainThread();
    string_ = std::move(string);
    setNeedsDisplay();
}

void CATextLayer::setFont(Ref<CTFont> font)
{
    assertMainThread();
    font_ = std::move(font);
    sizedFont_.reset();
    setNeedsDisplay();
}

void CATextLayer::setFontSize(double size)
{
    assertMainThread();
    fontSize_ = size;
    sizedFont_.reset();
    setNeedsDisplay();
}

void CATextLayer::setAlignmentMode(CATextLayerAlignmentMode mode)
{
    assertMainThread();
    alignmentMode_ = mode;
    setNeedsDisplay();
}

void CATextLayer::setForegroundColor(Ref<UIColor> color)
{
    assertMainThread();
    foregroundColor_ = std::move(color);
    setNeedsDisplay();
}

CTFont* CATextLayer::sizedFont()
{
    if (!sizedFont_)
        sizedFont_ = font_ ? adopted(CTFontCreateCopyWithSize(font_.get(), fontSize_))
                           : adopted(CTFontCreateWithName("Helvetica", fontSize_));
    return sizedFont_.get();
}

void CATextLayer::drawInContext(CGContextRef context)
{
    CALayer::drawInContext(context);
    CTFont* font = sizedFont();
    if (string_.empty() || !font || !foregroundColor_)
        return;
    CGContextSaveGState(context);
    foregroundColor_->setFillInContext(context);
    drawTextInRect(context, string_, font, bounds(), kTextLineBreakClip, textAlignment(alignmentMode_));
    CGContextRestoreGState(context);
}
