/*
 * Draws the card's backing panel in one pass, fill first and outline second, so that the fill does
 * not cover the inner half of the line.
 */
#include "app/map/WaypointOverlay.h"

#include "platform/ui/UIGraphics.h"

WaypointOverlay::WaypointOverlay(CGRect frame) : UIView(frame)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void WaypointOverlay::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    const CGRect panel = CGRectInset(bounds(), kInset, kInset);
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.95);
    CGContextFillRect(c, panel);
    CGContextSetRGBStrokeColor(c, 0.667, 0.667, 0.667, 1);
    CGContextSetLineWidth(c, 2);
    CGContextStrokeRect(c, panel);
}
