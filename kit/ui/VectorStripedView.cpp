/*
 * Paints the banner from back to front out of its current bounds: a yellow fill, one path holding
 * the black bands, then the caption twice; setDisplayText only stores the text and requests that
 * redraw.
 */
#include "kit/ui/VectorStripedView.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIStringDrawing.h"

VectorStripedView::VectorStripedView(CGRect frame) : UIView(frame) { setContentMode(UIViewContentModeRedraw); }

void VectorStripedView::setDisplayText(Ref<NSString> text)
{
    displayText_ = std::move(text);
    setNeedsDisplay();
}

void VectorStripedView::drawRect(CGRect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    const CGRect b = bounds();
    const double h = b.size.height, w = b.size.width;
    CGContextSetRGBFillColor(context, 1, 1, 0, 1);
    CGContextFillRect(context, b);

    // Parallelograms as wide as the gaps between them, leaning right.
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    CGContextBeginPath(context);
    // At zero height the step of 2 * h would be zero and the loop would never end.
    if (h > 0) {
        // With h 20 and w 100, x takes 0, 40 and 80; the first band spans 0 to 20 at the bottom
        // and 20 to 40 at the top.
        for (double x = 0; x < w; x += 2 * h) {
            CGContextMoveToPoint(context, b.origin.x + x, b.origin.y + h);
            CGContextAddLineToPoint(context, b.origin.x + x + h, b.origin.y);
            CGContextAddLineToPoint(context, b.origin.x + x + 2 * h, b.origin.y);
            CGContextAddLineToPoint(context, b.origin.x + x + h, b.origin.y + h);
            CGContextClosePath(context);
        }
    }
    CGContextFillPath(context);

    if (!displayText_)
        return;
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(16);
    // White goes first so that the red copy covers all but its offset edge.
    UIColor::whiteColor()->setFill();
    UIStringDrawing::drawInRect(displayText_->text(), CGRectOffset(b, 1, 1), font.get(), NSLineBreakByWordWrapping,
                                NSTextAlignmentCenter);
    UIColor::redColor()->setFill();
    UIStringDrawing::drawInRect(displayText_->text(), b, font.get(), NSLineBreakByWordWrapping, NSTextAlignmentCenter);
}
