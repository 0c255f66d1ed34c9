#include "platform/ui/UIActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/ui/UIGraphics.h"

namespace {

constexpr double kLargeSize = 37;
constexpr double kSmallSize = 20;
constexpr UIFlatColor kWhite {1, 1, 1};
constexpr UIFlatColor kGray {0.45, 0.45, 0.45};

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, style == UIActivityIndicatorViewStyleWhiteLarge ? kLargeSize : kSmallSize,
                        style == UIActivityIndicatorViewStyleWhiteLarge ? kLargeSize : kSmallSize)),
      style_(style)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    setHidden(true);
}

void UIActivityIndicatorView::startAnimating()
{
    animating_ = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating()
{
    animating_ = false;
    if (hidesWhenStopped_)
        setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    setHidden(hides && !animating_);
}

void UIActivityIndicatorView::drawSpinner(CGContextRef context, CGPoint centre, double radius, UIFlatColor ink)
{
    CGContextSetLineWidth(context, radius / 6);
    CGContextSetLineCap(context, kCGLineCapRound);
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6;
        const double dx = std::cos(angle), dy = std::sin(angle);
        CGContextSetRGBStrokeColor(context, ink.r, ink.g, ink.b, 0.25 + 0.75 * i / 11.0);
        CGContextBeginPath(context);
        CGContextMoveToPoint(context, centre.x + dx * radius * 0.5, centre.y + dy * radius * 0.5);
        CGContextAddLineToPoint(context, centre.x + dx * radius, centre.y + dy * radius);
        CGContextStrokePath(context);
    }
}

void UIActivityIndicatorView::drawRect(CGRect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !animating_)
        return;
    const CGRect b = bounds();
    drawSpinner(context, CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), std::min(b.size.width, b.size.height) / 2 - 1,
                style_ == UIActivityIndicatorViewStyleGray ? kGray : kWhite);
}

std::string UIActivityIndicatorView::describeContents() const { return animating_ ? "spinning" : "stopped"; }
