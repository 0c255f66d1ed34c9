#include "platform/ui/UIPopoverController.h"

#include <algorithm>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat margin = 10;  // kept free at the window's edges
constexpr CGFloat gap = 4;      // between the anchor and the popover

std::vector<Ref<UIPopoverController>>& visible()
{
    static std::vector<Ref<UIPopoverController>> popovers;
    return popovers;
}

// The clear layer over the window: a tap on it closes the popover, except
// over the passthrough views, which take their touches themselves.
class PopoverShieldView : public UIView {
public:
    PopoverShieldView(CGRect frame, UIPopoverController* popover) : UIView(frame), popover_(popover)
    {
        setOpaque(false);
    }
    UIView* hitTest(CGPoint point) override
    {
        for (UIView* view : popover_->passthroughViews())
            if (view && view->pointInside(convertPointToView(point, view)))
                return nullptr;
        return UIView::hitTest(point);
    }
    void touchEnded(CGPoint) override { popover_->tapOutside(); }

private:
    UIPopoverController* const popover_;
};

// Where a bar button sits in the window: found among the toolbars and
// navigation bars of the window's view tree.
bool findItem(UIView* view, const UIBarButtonItem* item, UIView* window, CGRect& rect)
{
    if (auto* toolbar = dynamic_cast<UIToolbar*>(view)) {
        const auto& items = toolbar->items();
        const std::vector<CGRect> frames = toolbar->itemFrames();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item) {
                rect = toolbar->convertRectToView(frames[i], window);
                return true;
            }
    }
    if (auto* bar = dynamic_cast<UINavigationBar*>(view); bar && bar->topItem()) {
        const CGRect b = bar->bounds();
        const CGFloat third = b.size.width / 3;
        if (bar->topItem()->leftBarButtonItem() == item || bar->topItem()->rightBarButtonItem() == item) {
            const CGFloat x = bar->topItem()->leftBarButtonItem() == item ? 0 : 2 * third;
            rect = bar->convertRectToView({{x, 0}, {third, b.size.height}}, window);
            return true;
        }
    }
    for (const auto& subview : view->subviews())
        if (!subview->isHidden() && findItem(subview.get(), item, window, rect))
            return true;
    return false;
}

}  // namespace

UIPopoverController::UIPopoverController(Ref<UIViewController> contentViewController)
    : content_(std::move(contentViewController))
{
}

void UIPopoverController::setContentViewController(Ref<UIViewController> controller, bool)
{
    if (!controller)
        return;
    if (frameView_ && content_)
        content_->view()->removeFromSuperview();
    content_ = std::move(controller);
    if (frameView_) {
        frameView_->addSubview(Ref<UIView>(content_->view()));
        place();
    }
}

CGSize UIPopoverController::popoverContentSize() const
{
    if (sizeSet_ || !content_)
        return size_;
    return content_->contentSizeForViewInPopover();
}

void UIPopoverController::setPopoverContentSize(CGSize size, bool)
{
    size_ = size;
    sizeSet_ = true;
    if (frameView_)
        place();
}

CGRect UIPopoverController::popoverFrame() const { return frameView_ ? frameView_->frame() : CGRectZero; }

void UIPopoverController::presentPopoverFromBarButtonItem(UIBarButtonItem* item, unsigned arrowDirections, bool)
{
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window)
        return;
    CGRect rect{{window->bounds().size.width / 2, 0}, {0, 0}};
    if (item)
        findItem(window, item, window, rect);
    presentAt(rect, window, arrowDirections);
}

void UIPopoverController::presentPopoverFromRect(CGRect rect, UIView* view, unsigned arrowDirections, bool)
{
    UIWindow* window = view ? view->window() : nullptr;
    if (window)
        presentAt(view->convertRectToView(rect, window), window, arrowDirections);
}

void UIPopoverController::presentAt(CGRect anchor, UIView* window, unsigned arrowDirections)
{
    if (!content_)
        return;
    anchor_ = anchor;
    arrow_ = static_cast<UIPopoverArrowDirection>(arrowDirections);
    const bool wasVisible = isPopoverVisible();
    if (!wasVisible) {
        shield_ = makeRef<PopoverShieldView>(window->bounds(), this);
        frameView_ = makeRef<UIView>();
        frameView_->setBackgroundColor(UIColor::whiteColor());
        frameView_->layer()->setCornerRadius(8);
        frameView_->layer()->setBorderWidth(1);
        frameView_->layer()->setBorderColor(UIColor::colorWithWhite(0.7, 1));
        frameView_->setClipsToBounds(true);
        visible().push_back(Ref<UIPopoverController>(this));
    }
    window->addSubview(shield_);
    window->addSubview(frameView_);
    place();
    if (!wasVisible) {
        content_->beginAppearanceTransition(true);
        frameView_->addSubview(Ref<UIView>(content_->view()));
        content_->endAppearanceTransition();
    }
}

// Below the anchor when the arrow may point up and there is room, else
// above it, else beside it; always inside the window's margins.
void UIPopoverController::place()
{
    UIView* window = frameView_->superview();
    if (!window)
        return;
    const CGRect area = CGRectInset(window->bounds(), margin, margin);
    CGSize size = popoverContentSize();
    size.width = std::clamp(size.width, 1.0, area.size.width);
    size.height = std::clamp(size.height, 1.0, area.size.height);
    const unsigned allowed = arrow_ == UIPopoverArrowDirectionUnknown ? UIPopoverArrowDirectionAny : arrow_;
    CGPoint origin{CGRectGetMidX(anchor_) - size.width / 2, CGRectGetMaxY(anchor_) + gap};
    if ((allowed & UIPopoverArrowDirectionUp) && origin.y + size.height <= CGRectGetMaxY(area)) {
        arrow_ = UIPopoverArrowDirectionUp;
    } else if ((allowed & UIPopoverArrowDirectionDown) && CGRectGetMinY(anchor_) - gap - size.height >= area.origin.y) {
        arrow_ = UIPopoverArrowDirectionDown;
        origin.y = CGRectGetMinY(anchor_) - gap - size.height;
    } else if (allowed & (UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight)) {
        const bool right = (allowed & UIPopoverArrowDirectionLeft) &&
                           CGRectGetMaxX(anchor_) + gap + size.width <= CGRectGetMaxX(area);
        arrow_ = right ? UIPopoverArrowDirectionLeft : UIPopoverArrowDirectionRight;
        origin = {right ? CGRectGetMaxX(anchor_) + gap : CGRectGetMinX(anchor_) - gap - size.width,
                  CGRectGetMidY(anchor_) - size.height / 2};
    }
    origin.x = std::clamp(origin.x, area.origin.x, CGRectGetMaxX(area) - size.width);
    origin.y = std::clamp(origin.y, area.origin.y, CGRectGetMaxY(area) - size.height);
    frameView_->setFrame({origin, size});
    if (content_)
        content_->view()->setFrame({{0, 0}, size});
}

void UIPopoverController::dismissPopoverAnimated(bool)
{
    if (!isPopoverVisible())
        return;
    Ref<UIPopoverController> keep(this);
    content_->beginAppearanceTransition(false);
    content_->view()->removeFromSuperview();
    frameView_->removeFromSuperview();
    shield_->removeFromSuperview();
    frameView_.reset();
    shield_.reset();
    content_->endAppearanceTransition();
    std::erase(visible(), keep);
}

void UIPopoverController::tapOutside()
{
    if (!isPopoverVisible() || (delegate_ && !delegate_->popoverControllerShouldDismissPopover(this)))
        return;
    Ref<UIPopoverController> keep(this);
    dismissPopoverAnimated(true);
    if (delegate_)
        delegate_->popoverControllerDidDismissPopover(this);
}

std::vector<UIPopoverController*> UIPopoverController::visiblePopovers()
{
    std::vector<UIPopoverController*> popovers;
    for (const auto& popover : visible())
        popovers.push_back(popover.get());
    return popovers;
}
