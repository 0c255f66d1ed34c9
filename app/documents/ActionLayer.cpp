#include "app/documents/ActionLayer.h"

#include "platform/ui/UIGraphics.h"

Ref<ActionLayer> ActionLayer::actionLayer() { return Ref<ActionLayer>(new ActionLayer); }

void ActionLayer::drawInContext(CGContextRef context)
{
    CALayer::drawInContext(context);
    const CGRect box = bounds();
    CGContextSetRGBFillColor(context, 0, 0, 0, 0.25);
    CGContextFillRect(context, box);
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 0.6);
    CGContextSetLineWidth(context, 5.0);
    CGContextStrokeRect(context, CGRectInset(box, 15, 15));
    // At their pixel size, 25 points in from the corners: the lock at the
    // bottom left, the erase symbol at the top left (this context's y runs down).
    UIGraphicsPushContext(context);
    if (lockImage_) {
        const double w = static_cast<double>(CGImageGetWidth(lockImage_->CGImage()));
        const double h = static_cast<double>(CGImageGetHeight(lockImage_->CGImage()));
        lockImage_->drawInRect(CGRectMake(box.origin.x + 25, CGRectGetMaxY(box) - 25 - h, w, h));
    }
    if (actionImage_) {
        const double w = static_cast<double>(CGImageGetWidth(actionImage_->CGImage()));
        const double h = static_cast<double>(CGImageGetHeight(actionImage_->CGImage()));
        actionImage_->drawInRect(CGRectMake(box.origin.x + 25, box.origin.y + 25, w, h));
    }
    UIGraphicsPopContext();
}
