#pragma once

#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIPopoverControllerDelegate.h"

class UIBarButtonItem;
class UIView;
class UIViewController;

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1,
    UIPopoverArrowDirectionDown = 2,
    UIPopoverArrowDirectionLeft = 4,
    UIPopoverArrowDirectionRight = 8,
    UIPopoverArrowDirectionAny = 15,
    UIPopoverArrowDirectionUnknown = ~0u,
};

// A screen floating over the key window next to what it was opened from
// (tablets). While shown it lies on top of the key window in a frame of its
// content size (cut to the window), over a clear layer that closes it on a
// tap outside, except over its passthrough views. Main thread only.
class UIPopoverController : public NSObject {
public:
    explicit UIPopoverController(Ref<UIViewController> contentViewController);

    UIViewController* contentViewController() const noexcept { return content_.get(); }
    void setContentViewController(Ref<UIViewController> controller, bool animated);
    // The content's contentSizeForViewInPopover until set.
    CGSize popoverContentSize() const;
    void setPopoverContentSize(CGSize size, bool animated);
    UIPopoverControllerDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UIPopoverControllerDelegate* delegate) noexcept { delegate_ = delegate; }
    void setPassthroughViews(std::vector<UIView*> views) { passthrough_ = std::move(views); }
    const std::vector<UIView*>& passthroughViews() const noexcept { return passthrough_; }

    bool isPopoverVisible() const noexcept { return static_cast<bool>(frameView_); }
    // Where it shows in its window's coordinates; zero while hidden.
    CGRect popoverFrame() const;
    UIPopoverArrowDirection popoverArrowDirection() const noexcept { return arrow_; }

    // From a button of a toolbar or navigation bar in the key window (the
    // top of the window when the item is in none).
    void presentPopoverFromBarButtonItem(UIBarButtonItem* item, unsigned arrowDirections, bool animated);
    // From a rectangle in the view's coordinates.
    void presentPopoverFromRect(CGRect rect, UIView* view, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);

    // A tap outside the popover: the delegate may keep it open.
    void tapOutside();

    // The popovers on screen, oldest first (for reading the screen back).
    static std::vector<UIPopoverController*> visiblePopovers();

private:
    void presentAt(CGRect anchor, UIView* window, unsigned arrowDirections);
    void place();

    Ref<UIViewController> content_;
    UIPopoverControllerDelegate* delegate_ = nullptr;
    std::vector<UIView*> passthrough_;
    CGSize size_{0, 0};
    bool sizeSet_ = false;
    CGRect anchor_{};
    UIPopoverArrowDirection arrow_ = UIPopoverArrowDirectionUnknown;
    Ref<UIView> shield_;     // the clear layer over the window
    Ref<UIView> frameView_;  // the popover's frame around the content
};
