#pragma once

#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UIViewController.h"

// A screen that shows one of its child screens at a time (the top of a
// navigation stack, the selected tab) between its bars. It passes its own
// coming and going on to that child, and swaps children as the device does:
// the newcomer loads first, the leaving child hears it disappears, then the
// newcomer hears it appears.
class UIContainerViewController : public UIViewController {
public:
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    // The child on show, null with none.
    virtual UIViewController* shownViewController() const = 0;
    // Lays the bars and the shown child's view out in this view.
    virtual void layoutContent() = 0;

    // Puts `next`'s view in place of `previous`'s (either may be null) where
    // this view is loaded, the children hearing of it while this is on
    // screen; then lays the content out.
    void showChild(UIViewController* previous, UIViewController* next);
    // Spans `bar` across this view's top or bottom edge, following its width.
    void layoutBar(UIView* bar, CGFloat height, UIBarEdge edge);
    // Fits the shown child's view between the bars, following this view's size.
    void layoutShownView(CGFloat topInset, CGFloat bottomInset);

private:
    void swapViews(UIViewController* previous, UIViewController* next);
};
