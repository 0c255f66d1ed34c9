/*
 * Paints the panel with one fill and stroke, on a rectangle fixed at the first draw that has a
 * context.
 */
#include "app/shell/SettingsView.h"

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

SettingsView::SettingsView(CGRect frame) : UIView(frame)
{
    // Lets what lies behind show through the margin, the cut corners and the translucent fill.
    setOpaque(false);
}

void SettingsView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    if (!shaped_) {
        panel_ = CGRectInset(bounds(), kInset, kInset);
        shaped_ = true;
    }
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.8);
    CGContextSetRGBStrokeColor(c, 0.85, 0.85, 0.85, 0.8);
    CGContextSetLineWidth(c, kRimWidth);
    UIFlatStyle::addRoundedRect(c, panel_, kCornerRadius);
    // The stroke is centred on the edge, so 2.5 points of rim fall on each side.
    CGContextDrawPath(c, kCGPathFillStroke);
    CGContextRestoreGState(c);
}
