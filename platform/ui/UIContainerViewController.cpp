/*
 * Hands a container's appearance callbacks on to its shown child and swaps one child's view for
 * another. The "will" methods begin a transition on the child and the "did" methods end it, so the
 * two must come in pairs. showChild leads through swapViews to the subclass's layoutContent, for
 * which layoutBar and layoutShownView are the building blocks.
 */
#include "platform/ui/UIContainerViewController.h"

#include "platform/ui/UIWindow.h"

void UIContainerViewController::viewWillAppear(bool)
{
    if (UIViewController* shown = shownViewController())
        shown->beginAppearanceTransition(true);
}

void UIContainerViewController::viewDidAppear(bool)
{
    if (UIViewController* shown = shownViewController())
        shown->endAppearanceTransition();
}

void UIContainerViewController::viewWillDisappear(bool)
{
    if (UIViewController* shown = shownViewController())
        shown->beginAppearanceTransition(false);
}

void UIContainerViewController::viewDidDisappear(bool)
{
    if (UIViewController* shown = shownViewController())
        shown->endAppearanceTransition();
}

// layoutShownView sizes whatever shownViewController returns, so a subclass using it should make
// that `next` before calling this.
void UIContainerViewController::showChild(UIViewController* previous, UIViewController* next)
{
    if (isViewLoaded() && previous != next)
        swapViews(previous, next);
    layoutContent();
}

void UIContainerViewController::swapViews(UIViewController* previous, UIViewController* next)
{
    // Off screen the children hear nothing here; viewWillAppear tells the shown one later.
    const bool onScreen = view()->window() != nullptr;
    if (next)
        next->view();  // a screen loads before it hears of appearing
    // A child that never loaded has no view to remove, and asking for it would load it.
    if (previous && previous->isViewLoaded()) {
        if (onScreen)
            previous->beginAppearanceTransition(false);
        previous->view()->removeFromSuperview();
        if (onScreen)
            previous->endAppearanceTransition();
    }
    if (!next)
        return;
    if (onScreen)
        next->beginAppearanceTransition(true);
    // Index 0 puts the view behind the bars. Laying out before the transition ends gives the child
    // its frame by the time it hears it appeared.
    view()->insertSubview(Ref<UIView>(next->view()), 0);
    layoutContent();
    if (onScreen)
        next->endAppearanceTransition();
}

void UIContainerViewController::layoutBar(UIView* bar, CGFloat height, UIBarEdge edge)
{
    const CGSize size = view()->bounds().size;
    if (edge == UIBarEdge::top) {
        bar->setFrame({{0, 0}, {size.width, height}});
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    } else {
        // The flexible top margin keeps the bar on the bottom edge: 49 points high in a 300-point
        // view, it starts at 251.
        bar->setFrame({{0, size.height - height}, {size.width, height}});
        bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }
}

void UIContainerViewController::layoutShownView(CGFloat topInset, CGFloat bottomInset)
{
    UIViewController* shown = shownViewController();
    if (!shown)
        return;
    const CGSize size = view()->bounds().size;
    shown->view()->setFrame({{0, topInset}, {size.width, size.height - topInset - bottomInset}});
    shown->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}
