#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/MainThreadCheck.h"
#include "platform/ui/UIColor.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIResponder.h"

class UIGestureRecognizer;
class UIWindow;

enum UIViewContentMode : int {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
};

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

// A rectangle of the screen with its subviews. Geometry and look live in the
// view's layer, whose tree is what renders; the view adds the hierarchy,
// layout, drawing by drawRect, touches and gesture recognisers.
class UIView : public UIResponder, public CALayerDelegate {
public:
    explicit UIView(CGRect frame = CGRectZero);
    ~UIView() override;

    // The class name shown when the view tree is read back.
    std::string className() const;

    CALayer* layer() const noexcept { return layer_.get(); }
    CGRect frame() const { return layer_->frame(); }
    virtual void setFrame(CGRect frame);
    CGRect bounds() const noexcept { return layer_->bounds(); }
    void setBounds(CGRect bounds);
    CGPoint center() const noexcept { return layer_->position(); }
    void setCenter(CGPoint center) noexcept { layer_->setPosition(center); }

    UIColor* backgroundColor() const noexcept { return layer_->backgroundColor(); }
    virtual void setBackgroundColor(Ref<UIColor> color);
    bool isHidden() const noexcept { return layer_->isHidden(); }
    virtual void setHidden(bool hidden);
    double alpha() const noexcept { return layer_->opacity(); }
    void setAlpha(double alpha) noexcept { layer_->setOpacity(static_cast<float>(alpha)); }
    bool isOpaque() const noexcept { return opaque_; }
    void setOpaque(bool opaque) noexcept { opaque_ = opaque; }
    bool clipsToBounds() const noexcept { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) noexcept { layer_->setMasksToBounds(clips); }
    UIViewContentMode contentMode() const noexcept { return contentMode_; }
    void setContentMode(UIViewContentMode mode) noexcept { contentMode_ = mode; }
    unsigned autoresizingMask() const noexcept { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) noexcept { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const noexcept { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resizes) noexcept { autoresizesSubviews_ = resizes; }
    bool isUserInteractionEnabled() const noexcept { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) noexcept { userInteractionEnabled_ = enabled; }
    long tag() const noexcept { return tag_; }
    void setTag(long tag) noexcept { tag_ = tag; }

    // Hierarchy. Subviews are kept from back to front; a view is owned by its superview.
    UIView* superview() const noexcept { return superview_; }
    const std::vector<Ref<UIView>>& subviews() const noexcept { return subviews_; }
    UIWindow* window() const;
    void addSubview(Ref<UIView> view);
    void insertSubview(Ref<UIView> view, std::size_t index);
    void bringSubviewToFront(UIView* view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    UIView* viewWithTag(long tag);
    virtual void didAddSubview(UIView* subview);
    virtual void willRemoveSubview(UIView* subview);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Layout: runs layoutSubviews once before the next render or on request.
    void setNeedsLayout() noexcept { assertMainThread(); needsLayout_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // Drawing: drawRect paints into the current graphics context, top-left origin.
    void setNeedsDisplay() noexcept { layer_->setNeedsDisplay(); }
    virtual void drawRect(CGRect rect);
    void drawLayerInContext(CALayer* layer, CGContextRef context) override;

    // Touches: the deepest visible, enabled view under a point (in this view's coordinates).
    virtual UIView* hitTest(CGPoint point);
    virtual bool pointInside(CGPoint point) const;
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    // A tap ending on this view, after hit testing; controls act on it.
    virtual void touchEnded(CGPoint point);

    void addGestureRecognizer(Ref<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(UIGestureRecognizer* recognizer);
    const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers() const noexcept { return recognizers_; }

    // Objects other code hangs on the view by a key (as the runtime's
    // associated objects, retained); nil removes one.
    NSObject* associatedObject(const std::string& key) const;
    void setAssociatedObject(const std::string& key, Ref<NSObject> value);

    // Texts shown by the view, for reading the screen back.
    virtual std::string describeContents() const { return {}; }

    // Animations and transitions complete at once; completion blocks run.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    const std::function<void(bool)>& completion = {});
    static void transitionWithView(UIView* view, double duration, unsigned options,
                                   const std::function<void()>& animations,
                                   const std::function<void(bool)>& completion = {});

private:
    void resizeSubviews(CGSize oldSize);
    CGPoint originInWindow() const;

    Ref<CALayer> layer_;
    UIView* superview_ = nullptr;
    std::vector<Ref<UIView>> subviews_;
    std::vector<Ref<UIGestureRecognizer>> recognizers_;
    std::map<std::string, Ref<NSObject>> associated_;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool userInteractionEnabled_ = true;
    bool opaque_ = true;
    bool needsLayout_ = true;
    long tag_ = 0;
};
