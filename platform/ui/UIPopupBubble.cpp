#include "platform/ui/UIPopupBubble.h"

#include <algorithm>

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr double kCornerRadius = 8;
constexpr double kArrowHalfWidth = 9;

}  // namespace

UIPopupBubble::UIPopupBubble(CGRect frame)
    : UIView(frame), list_(makeRef<UITableView>(CGRectZero, UITableViewStylePlain)),
      fillColor_(UIColor::colorWithRed(0, 0, 0, 0.8))
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
    list_->setBackgroundColor(UIColor::clearColor());
    list_->setRowHeight(kRowHeight);
    list_->setDelegate(this);
    list_->setFrame(CGRectInset(bounds(), kMargin, kMargin));
    addSubview(list_);
}

void UIPopupBubble::setFillColor(Ref<UIColor> color)
{
    fillColor_ = std::move(color);
    setNeedsDisplay();
}

void UIPopupBubble::setArrowSide(int side)
{
    if (side < 0 || side > 3)
        return;
    arrowSide_ = side;
    setNeedsDisplay();
}

void UIPopupBubble::showInView(UIView* view, bool animated)
{
    if (!view)
        return;
    list_->reloadData();
    if (animated)
        setAlpha(0);
    view->addSubview(Ref<UIView>(this));
    // Over the view's own layers too (a map's drawn layers), not only over its subviews.
    view->layer()->addSublayer(Ref<CALayer>(layer()));
    if (animated)
        UIView::animateWithDuration(0.2, [this] { setAlpha(1); });
}

void UIPopupBubble::hide(bool animated)
{
    if (!animated) {
        removeFromSuperview();
        return;
    }
    // Alive until the fade has ended, whoever lets go of it meanwhile.
    Ref<UIPopupBubble> self(this);
    UIView::animateWithDuration(0.2, [self] { self->setAlpha(0); },
                                [self](bool) {
                                    self->removeFromSuperview();
                                    self->setAlpha(1);
                                });
}

void UIPopupBubble::layoutSubviews()
{
    list_->setFrame(CGRectInset(bounds(), kMargin, kMargin));
}

CGRect UIPopupBubble::bodyRect() const
{
    CGRect r = bounds();
    switch (arrowSide_) {
    case 0:
        r.origin.y += kArrowDepth;
        r.size.height -= kArrowDepth;
        break;
    case 1:
        r.size.height -= kArrowDepth;
        break;
    case 2:
        r.origin.x += kArrowDepth;
        r.size.width -= kArrowDepth;
        break;
    default:
        r.size.width -= kArrowDepth;
    }
    return r;
}

void UIPopupBubble::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !fillColor_)
        return;
    const CGRect b = bounds(), body = bodyRect();
    const double radius = std::min({kCornerRadius, body.size.width / 2, body.size.height / 2});
    fillColor_->setFill();
    CGContextBeginPath(c);
    UIFlatStyle::addRoundedRect(c, body, radius);
    CGContextFillPath(c);
    // The arrow: from the body's edge to the frame's, in the edge's middle.
    const double mx = CGRectGetMidX(b), my = CGRectGetMidY(b);
    CGContextBeginPath(c);
    switch (arrowSide_) {
    case 0:
        CGContextMoveToPoint(c, mx - kArrowHalfWidth, body.origin.y);
        CGContextAddLineToPoint(c, mx, b.origin.y);
        CGContextAddLineToPoint(c, mx + kArrowHalfWidth, body.origin.y);
        break;
    case 1:
        CGContextMoveToPoint(c, mx - kArrowHalfWidth, CGRectGetMaxY(body));
        CGContextAddLineToPoint(c, mx, CGRectGetMaxY(b));
        CGContextAddLineToPoint(c, mx + kArrowHalfWidth, CGRectGetMaxY(body));
        break;
    case 2:
        CGContextMoveToPoint(c, body.origin.x, my - kArrowHalfWidth);
        CGContextAddLineToPoint(c, b.origin.x, my);
        CGContextAddLineToPoint(c, body.origin.x, my + kArrowHalfWidth);
        break;
    default:
        CGContextMoveToPoint(c, CGRectGetMaxX(body), my - kArrowHalfWidth);
        CGContextAddLineToPoint(c, CGRectGetMaxX(b), my);
        CGContextAddLineToPoint(c, CGRectGetMaxX(body), my + kArrowHalfWidth);
    }
    CGContextClosePath(c);
    CGContextFillPath(c);
}

std::string UIPopupBubble::describeContents() const { return "arrow side " + std::to_string(arrowSide_); }

void UIPopupBubble::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    Ref<UIPopupBubble> self(this);
    const long row = indexPath->row();
    tableView->deselectRowAtIndexPath(indexPath, true);
    hide(true);
    if (delegate_)
        delegate_->didSelectRowAtIndex(row);
}
