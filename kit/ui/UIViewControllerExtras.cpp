/*
 * Tells whether a controller's view is in a window, and dismisses a modal screen through its
 * presenter; a null controller gives false or does nothing.
 */
#include "kit/ui/UIViewControllerExtras.h"

#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

bool UIViewControllerExtras::isVisible(UIViewController* controller)
{
    // The loaded check comes first because view() would load the view.
    return controller && controller->isViewLoaded() && controller->view()->window();
}

void UIViewControllerExtras::fixedDismissModal(UIViewController* controller)
{
    if (!controller)
        return;
    UIViewController* presenting = controller->respondsToPresentingViewController()
                                       ? controller->presentingViewController()
                                       : controller->parentViewController();
    if (presenting)
        presenting->dismissModalViewControllerAnimated(true);
}
