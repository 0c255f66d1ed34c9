#include "platform/ui/UIView.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIWindow.h"

namespace {

void notifyMovedToWindow(UIView* view)
{
    view->didMoveToWindow();
    for (const auto& subview : view->subviews())
        notifyMovedToWindow(subview.get());
}

}  // namespace

UIView::UIView(CGRect frame) : layer_(CALayer::layer())
{
    layer_->setDelegate(this);
    layer_->setFrame(frame);
}

UIView::~UIView()
{
    for (const auto& subview : subviews_)
        subview->superview_ = nullptr;
    for (const auto& recognizer : recognizers_)
        recognizer->setView(nullptr);
    layer_->setDelegate(nullptr);
}

std::string UIView::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? name.get() : mangled;
}

void UIView::setFrame(CGRect frame)
{
    CGSize oldSize = bounds().size;
    layer_->setFrame(frame);
    if (!(oldSize == frame.size)) {
        resizeSubviews(oldSize);
        setNeedsLayout();
        if (contentMode_ == UIViewContentModeRedraw)
            setNeedsDisplay();
    }
}

void UIView::setBounds(CGRect bounds)
{
    CGRect oldFrame = frame();
    CGPoint centre = center();
    layer_->setBounds(bounds);
    layer_->setPosition(centre);
    if (!(oldFrame.size == bounds.size)) {
        resizeSubviews(oldFrame.size);
        setNeedsLayout();
        if (contentMode_ == UIViewContentModeRedraw)
            setNeedsDisplay();
    }
}

void UIView::resizeSubviews(CGSize oldSize)
{
    if (!autoresizesSubviews_)
        return;
    CGSize newSize = bounds().size;
    for (const auto& subview : subviews_) {
        unsigned mask = subview->autoresizingMask_;
        CGRect f = subview->frame();
        // Each axis spreads its change over its flexible parts, in proportion.
        auto spread = [](double before, double size, double after, double delta, bool flexBefore, bool flexSize,
                         bool flexAfter, double& origin, double& length) {
            double flexible = (flexBefore ? before : 0) + (flexSize ? size : 0) + (flexAfter ? after : 0);
            int parts = int(flexBefore) + int(flexSize) + int(flexAfter);
            if (parts == 0)
                return;
            auto share = [&](bool flex, double part) {
                if (!flex)
                    return 0.0;
                return flexible > 0 ? delta * part / flexible : delta / parts;
            };
            origin += share(flexBefore, before);
            length += share(flexSize, size);
        };
        spread(f.origin.x, f.size.width, oldSize.width - CGRectGetMaxX(f), newSize.width - oldSize.width,
               mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
               mask & UIViewAutoresizingFlexibleRightMargin, f.origin.x, f.size.width);
        spread(f.origin.y, f.size.height, oldSize.height - CGRectGetMaxY(f), newSize.height - oldSize.height,
               mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
               mask & UIViewAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height);
        subview->setFrame(f);
    }
}

void UIView::setBackgroundColor(Ref<UIColor> color)
{
    layer_->setBackgroundColor(std::move(color));
    setNeedsDisplay();
}

void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

UIWindow* UIView::window() const
{
    const UIView* top = this;
    while (top->superview_)
        top = top->superview_;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

void UIView::addSubview(Ref<UIView> view)
{
    assertMainThread();
    insertSubview(std::move(view), subviews_.size());
}

void UIView::insertSubview(Ref<UIView> view, std::size_t index)
{
    assertMainThread();
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    UIWindow* oldWindow = view->window();
    if (view->superview_ == this) {
        // Moving within this view: take it out first so the index counts the others.
        std::erase(subviews_, view);
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
        layer_->insertSublayer(view->layer_, index);
        return;
    }
    view->removeFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
    layer_->insertSublayer(view->layer_, index);
    view->superview_ = this;
    view->didMoveToSuperview();
    if (view->window() != oldWindow)
        notifyMovedToWindow(view.get());
    didAddSubview(view.get());
}

void UIView::bringSubviewToFront(UIView* view)
{
    assertMainThread();
    if (view && view->superview_ == this)
        insertSubview(Ref<UIView>(view), subviews_.size());
}

void UIView::removeFromSuperview()
{
    assertMainThread();
    UIView* parent = superview_;
    if (!parent)
        return;
    Ref<UIView> keep(this);
    parent->willRemoveSubview(this);
    UIWindow* oldWindow = window();
    if (isFirstResponder())
        resignFirstResponder();
    std::erase(parent->subviews_, keep);
    layer_->removeFromSuperlayer();
    superview_ = nullptr;
    didMoveToSuperview();
    if (oldWindow)
        notifyMovedToWindow(this);
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    for (const UIView* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

UIView* UIView::viewWithTag(long tag)
{
    if (tag_ == tag)
        return this;
    for (const auto& subview : subviews_)
        if (UIView* found = subview->viewWithTag(tag))
            return found;
    return nullptr;
}

void UIView::didAddSubview(UIView*) {}

void UIView::willRemoveSubview(UIView*) {}

void UIView::layoutIfNeeded()
{
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    for (std::size_t i = 0; i < subviews_.size(); ++i)
        subviews_[i]->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

void UIView::sizeToFit()
{
    CGRect f = frame();
    f.size = sizeThatFits(f.size);
    setFrame(f);
}

void UIView::drawRect(CGRect) {}

void UIView::drawLayerInContext(CALayer*, CGContextRef context)
{
    UIGraphicsPushContext(context);
    drawRect(bounds());
    UIGraphicsPopContext();
}

UIView* UIView::hitTest(CGPoint point)
{
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01 || !pointInside(point))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        UIView* subview = it->get();
        if (UIView* hit = subview->hitTest(convertPointToView(point, subview)))
            return hit;
    }
    return this;
}

bool UIView::pointInside(CGPoint point) const
{
    CGRect b = bounds();
    return CGRectContainsPoint(b, point);
}

CGPoint UIView::originInWindow() const
{
    CGPoint origin{0, 0};
    for (const UIView* v = this; v->superview_; v = v->superview_) {
        CGRect f = v->frame();
        CGRect parentBounds = v->superview_->bounds();
        origin.x += f.origin.x - parentBounds.origin.x;
        origin.y += f.origin.y - parentBounds.origin.y;
    }
    return origin;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const
{
    CGPoint from = originInWindow();
    CGPoint to = view ? view->originInWindow() : CGPoint{};
    CGPoint ownShift = {bounds().origin.x, bounds().origin.y};
    CGPoint otherShift = view ? CGPoint{view->bounds().origin.x, view->bounds().origin.y} : CGPoint{};
    return {point.x - ownShift.x + from.x - to.x + otherShift.x, point.y - ownShift.y + from.y - to.y + otherShift.y};
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    if (view)
        return view->convertPointToView(point, this);
    UIView* top = const_cast<UIView*>(this);
    while (top->superview_)
        top = top->superview_;
    return top->convertPointToView(point, this);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const
{
    return {convertPointToView(rect.origin, view), rect.size};
}

void UIView::touchEnded(CGPoint) {}

void UIView::addGestureRecognizer(Ref<UIGestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    if (UIView* old = recognizer->view())
        old->removeGestureRecognizer(recognizer.get());
    recognizer->setView(this);
    recognizers_.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(UIGestureRecognizer* recognizer)
{
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end())
        return;
    recognizer->setView(nullptr);
    recognizers_.erase(it);
}

NSObject* UIView::associatedObject(const std::string& key) const
{
    auto it = associated_.find(key);
    return it == associated_.end() ? nullptr : it->second.get();
}

void UIView::setAssociatedObject(const std::string& key, Ref<NSObject> value)
{
    if (value)
        associated_[key] = std::move(value);
    else
        associated_.erase(key);
}

void UIView::animateWithDuration(double, const std::function<void()>& animations,
                                 const std::function<void(bool)>& completion)
{
    if (animations)
        animations();
    if (completion)
        completion(true);
}

void UIView::transitionWithView(UIView*, double duration, unsigned, const std::function<void()>& animations,
                                const std::function<void(bool)>& completion)
{
    animateWithDuration(duration, animations, completion);
}
